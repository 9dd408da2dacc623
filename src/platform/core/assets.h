#pragma once
// Templates (prefabs), scenes, records and text resources, loaded from JSON under assets/.
//
// An object node is
//   {"name", "tag", "layer", "active", "position": [x, y(, z)], "rotation": degrees,
//    "scale": [x, y(, z)] or a number, "components": [{"type": "Name", ...fields}],
//    "children": [nodes]}
// or an instance of another template: {"template": "Name", ...the same keys as overrides,
//   "overrides": [{"type": "Name", ...fields}]}, where each override sets fields of the first
//   component of that type on the instance's root (references in it resolve like the node's own).
// Every key is optional except a component's "type". Component fields are bound by name through
// each component type's `static void Bind(Binder<T>&)`; references to objects of the same
// template are paths from the template's root ("Body/Head", "" for the root itself), references
// to assets are names.
//
// Loading validates everything up front: an unknown component type or field, a wrong JSON
// type, a reference that leads nowhere, a missing asset or malformed JSON stops the load with
// one error naming the file and the JSON path, e.g.
//   ASSETS: templates/Enemy.json: /children/0/components/1/speed: expected a number
// Instantiating a loaded template therefore cannot fail.
//
// Files are written by hand, so the loader also refuses what would load but cannot work: every
// number must fit its field (a float holds about ±3.4e38), world positions and sizes stay
// within ±kWorldLimit, objects nest at most kMaxNodeDepth deep, and asset names are names
// (letters, digits, '_', '-'), never paths out of their folder.
//
// Every number a file sets has a range, declared where its field is bound: `Field(name, member,
// {lo, hi})` for a field with a range of its own (a size, a speed, a force, a radius, a delay),
// and for every other number kFieldRange, which no field of the game needs to leave. A new
// component therefore cannot take a number without a bound. A file holds at most kMaxNodes
// objects and kMaxComponents components.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

using Json = nlohmann::json;

/// Positions and sizes in world units (metres). The camera shows about 21 x 12 units and a level
/// may span a few screens; nothing a level can use lies beyond this, and Box2D's own sums stay
/// far from overflowing inside it.
inline constexpr float kWorldLimit = 500;
/// Objects under a user-interface canvas are placed in reference pixels (1280 x 720 screens).
inline constexpr float kCanvasLimit = 10000;
/// An object's scale on each axis: enough to stretch a sprite across a level, not to overflow.
inline constexpr float kScaleLimit = 100;
/// Objects (template instances included) nest at most this deep.
inline constexpr int kMaxNodeDepth = 64;
/// Objects and components one file may hold. The largest shipped scene has a few hundred; a
/// level has a few dozen.
inline constexpr int kMaxNodes = 2000;
inline constexpr int kMaxComponents = 4000;

/// The values a number may take: every number read into a field lies in [lo, hi] (whole numbers
/// included). `units` is added to the error ("seconds", "world units").
struct NumberRange {
  double lo;
  double hi;
  const char* units = "";
};
/// The range of a field that declares none: past any size, speed or count a level or screen
/// uses (canvas sizes reach about ten thousand reference pixels), and far from where float sums
/// lose their units or Box2D's overflow.
inline constexpr NumberRange kFieldRange{-100000, 100000};
/// Reach of a blast, an enemy's or a rocket's circle: a tenth of the world is already every
/// screen of a level.
inline constexpr NumberRange kBlastRadius{0, 50, "world units"};
/// Timers of the level: no wait outlasts the level clock.
inline constexpr NumberRange kLevelSeconds{0, 180, "seconds"};

class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TemplateNode;

/// Resolves references while a template is being instantiated.
class InstantiateContext {
 public:
  /// References are paths from `root` (which may be null for records without objects).
  explicit InstantiateContext(GameObject* root) : m_root(root) {}
  /// References are paths whose first part names one of `sceneRoots`.
  explicit InstantiateContext(const std::vector<GameObject*>* sceneRoots)
      : m_sceneRoots(sceneRoots) {}
  GameObject* Resolve(const std::string& path) const;

 private:
  GameObject* m_root = nullptr;
  const std::vector<GameObject*>* m_sceneRoots = nullptr;
};

/// Where a value came from, for error messages, and what the loader must check once the whole
/// file is read.
class LoadContext {
 public:
  LoadContext(std::string file, const TemplateNode* root, bool scene)
      : m_file(std::move(file)), m_root(root), m_scene(scene) {}

  const std::string& file() const { return m_file; }
  std::string Pointer() const;
  void Push(std::string key) { m_path.push_back(std::move(key)); }
  void Pop() { m_path.pop_back(); }
  [[noreturn]] void Fail(const std::string& what) const;

  /// The range numbers read now must lie in (kFieldRange unless a field declared its own).
  const NumberRange& Range() const { return m_range; }
  /// Sets the range and returns the one it replaces.
  NumberRange SetRange(NumberRange range) {
    NumberRange old = m_range;
    m_range = range;
    return old;
  }
  /// Counts an object or a component of the file; fails past kMaxNodes / kMaxComponents.
  void CountNode();
  void CountComponent();

  /// Records an object reference to check after the whole tree is parsed; `check` gets the
  /// node the path leads to (null when it leads nowhere) and returns an error or "".
  void DeferReference(std::string path, std::function<std::string(const TemplateNode*)> check);
  void CheckReferences();

 private:
  struct Deferred {
    std::string pointer;
    std::string path;
    std::function<std::string(const TemplateNode*)> check;
  };
  std::string m_file;
  std::vector<std::string> m_path;
  std::vector<Deferred> m_deferred;
  const TemplateNode* m_root;
  bool m_scene;
  NumberRange m_range = kFieldRange;
  int m_nodes = 0;
  int m_components = 0;
};

/// Scoped number range: the numbers parsed while it lives must lie in `range`.
struct RangeScope {
  RangeScope(LoadContext& c, NumberRange range) : ctx(c), old(c.SetRange(range)) {}
  ~RangeScope() { ctx.SetRange(old); }
  RangeScope(const RangeScope&) = delete;
  RangeScope& operator=(const RangeScope&) = delete;
  LoadContext& ctx;
  NumberRange old;
};

/// Scoped JSON path segment.
struct PathSegment {
  PathSegment(LoadContext& c, std::string key) : ctx(c) { ctx.Push(std::move(key)); }
  ~PathSegment() { ctx.Pop(); }
  LoadContext& ctx;
};

/// Applies a parsed value to a field of a new instance.
template <class T>
using Applier = std::function<void(T&, InstantiateContext&)>;

template <class T, class = void>
struct FieldCodec;  // Specialise for new field types: static Applier<T> Parse(const Json&,
                    // LoadContext&)

/// Describes the editor fields of T by name.
template <class T>
class Binder {
 public:
  using Parser = std::function<Applier<T>(const Json&, LoadContext&)>;

  /// A plain field; its type needs a FieldCodec. Its numbers (a number, a vector's coordinates,
  /// a list's items) lie in kFieldRange.
  template <class C, class F>
  void Field(const char* name, F C::*member) {
    Field(name, member, kFieldRange);
  }
  /// A field whose every number lies in `range`: sizes, speeds, forces, radii, delays, counts.
  template <class C, class F>
  void Field(const char* name, F C::*member, NumberRange range) {
    static_assert(std::is_base_of_v<C, T>);
    m_fields[name] = [member, range](const Json& j, LoadContext& ctx) -> Applier<T> {
      RangeScope scope(ctx, range);
      Applier<F> inner = FieldCodec<F>::Parse(j, ctx);
      return [member, inner](T& obj, InstantiateContext& ic) { inner(obj.*member, ic); };
    };
  }
  /// A field with a hand-written parser.
  void Custom(const char* name, Parser parser) { m_fields[name] = std::move(parser); }
  /// The fields of a base class.
  template <class B>
  void Inherit() {
    static_assert(std::is_base_of_v<B, T>);
    Binder<B> base;
    B::Bind(base);
    for (auto& [name, parse] : base.m_fields) {
      auto p = parse;
      m_fields[name] = [p](const Json& j, LoadContext& ctx) -> Applier<T> {
        Applier<B> inner = p(j, ctx);
        return [inner](T& obj, InstantiateContext& ic) { inner(static_cast<B&>(obj), ic); };
      };
    }
  }

  /// Parses a JSON object into appliers; `skip` names keys handled elsewhere ("type").
  std::vector<Applier<T>> ParseObject(const Json& j, LoadContext& ctx,
                                      std::initializer_list<const char*> skip = {}) const {
    if (!j.is_object()) ctx.Fail("expected an object");
    std::vector<Applier<T>> out;
    for (auto& [key, value] : j.items()) {
      bool skipped = false;
      for (const char* s : skip)
        skipped = skipped || key == s;
      if (skipped) continue;
      auto it = m_fields.find(key);
      PathSegment seg(ctx, key);
      if (it == m_fields.end()) ctx.Fail("unknown field '" + key + "'");
      // A hand-written parser reads its numbers in the general range unless it says otherwise.
      RangeScope range(ctx, kFieldRange);
      out.push_back(it->second(value, ctx));
    }
    return out;
  }

 private:
  template <class>
  friend class Binder;
  std::map<std::string, Parser, std::less<>> m_fields;
};

template <class T>
concept Bindable = requires(Binder<T>& b) {
  T::Bind(b);
};

template <class T>
const Binder<T>& BinderFor() {
  static const Binder<T> binder = [] {
    Binder<T> b;
    if constexpr (Bindable<T>) T::Bind(b);
    return b;
  }();
  return binder;
}

// --- Codecs for the common field types ---------------------------------------------------

namespace detail {
template <class T>
Applier<T> Constant(T value) {
  return [value](T& field, InstantiateContext&) { field = value; };
}
/// A number that fits a float (finite, at most about ±3.4e38) and lies in ctx.Range(); fails
/// otherwise.
float JsonFloat(const Json& j, LoadContext& ctx);
/// Fails unless `v` lies in ctx.Range(); `whole` words the error for whole numbers.
void CheckRange(double v, LoadContext& ctx, bool whole);
/// "" when every coordinate lies within ±limit, else the error naming the range; `what` names
/// the value ("position", "point", "size").
std::string RangeError(std::initializer_list<float> coordinates, float limit, const char* what,
                       const char* units = "world units");
/// Fails unless `j` is an object whose keys are all among `keys` ("unknown field 'x'" at x).
void CheckKeys(const Json& j, LoadContext& ctx, std::initializer_list<const char*> keys);
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static Applier<bool> Parse(const Json& j, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    return detail::Constant(j.get<bool>());
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static Applier<T> Parse(const Json& j, LoadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail("expected an integer");
    if (j.is_number_unsigned() &&
        j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      ctx.Fail("integer out of range");
    auto v = j.get<int64_t>();
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
      ctx.Fail("integer out of range");
    detail::CheckRange(static_cast<double>(v), ctx, true);
    return detail::Constant(static_cast<T>(v));
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static Applier<T> Parse(const Json& j, LoadContext& ctx) {
    return detail::Constant(static_cast<T>(detail::JsonFloat(j, ctx)));
  }
};

/// Enumerations: an integer, or a name when EnumNames<E> lists the names in value order.
template <class E>
struct EnumNames {
  static constexpr const char* const* names = nullptr;
  static constexpr int count = 0;
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static Applier<E> Parse(const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
      // A value the enumeration does not name would reach a switch that has no case for it.
      const int64_t count = EnumNames<E>::count > 0 ? EnumNames<E>::count : 256;
      if (!j.is_number_unsigned() && j.get<int64_t>() < 0) ctx.Fail("value out of range");
      if (j.get<uint64_t>() >= static_cast<uint64_t>(count)) ctx.Fail("value out of range");
      return detail::Constant(static_cast<E>(j.get<int>()));
    }
    if (j.is_string()) {
      for (int i = 0; i < EnumNames<E>::count; ++i)
        if (j.get<std::string>() == EnumNames<E>::names[i])
          return detail::Constant(static_cast<E>(i));
      ctx.Fail("unknown value '" + j.get<std::string>() + "'");
    }
    ctx.Fail("expected an integer or a name");
  }
};

template <>
struct FieldCodec<std::string> {
  static Applier<std::string> Parse(const Json& j, LoadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a string");
    return detail::Constant(j.get<std::string>());
  }
};

template <>
struct FieldCodec<Vector2> {
  static Applier<Vector2> Parse(const Json& j, LoadContext& ctx);
};
template <>
struct FieldCodec<Vector3> {
  static Applier<Vector3> Parse(const Json& j, LoadContext& ctx);
};
/// "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] with channels 0..1.
template <>
struct FieldCodec<Color> {
  static Applier<Color> Parse(const Json& j, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static Applier<std::vector<T>> Parse(const Json& j, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array");
    std::vector<Applier<T>> items;
    for (size_t i = 0; i < j.size(); ++i) {
      PathSegment seg(ctx, std::to_string(i));
      items.push_back(FieldCodec<T>::Parse(j[i], ctx));
    }
    return [items](std::vector<T>& field, InstantiateContext& ic) {
      field.clear();
      field.resize(items.size());
      for (size_t i = 0; i < items.size(); ++i)
        items[i](field[i], ic);
    };
  }
};

/// Plain records with a Bind function (nested objects in JSON).
template <class T>
struct FieldCodec<T, std::enable_if_t<Bindable<T> && !std::is_base_of_v<Object, T>>> {
  static Applier<T> Parse(const Json& j, LoadContext& ctx) {
    auto fields = BinderFor<T>().ParseObject(j, ctx);
    return [fields](T& field, InstantiateContext& ic) {
      for (auto& f : fields)
        f(field, ic);
    };
  }
};

namespace detail {
/// Checks that a path in the template leads to an object (and, for component references, that
/// the object has a component of the kind `probe` accepts).
void DeferObjectReference(const Json& j, LoadContext& ctx, bool (*probe)(Component*),
                          const char* kind);
Component* ProbeInstance(const std::string& typeName);
}  // namespace detail

/// A reference to an object of the same template, by path. JSON null leaves it empty.
template <>
struct FieldCodec<Ref<GameObject>> {
  static Applier<Ref<GameObject>> Parse(const Json& j, LoadContext& ctx) {
    if (j.is_null()) return detail::Constant(Ref<GameObject>());
    detail::DeferObjectReference(j, ctx, nullptr, "object");
    std::string path = j.get<std::string>();
    return [path](Ref<GameObject>& field, InstantiateContext& ic) { field = ic.Resolve(path); };
  }
};

/// Transforms are referenced like objects.
template <>
struct FieldCodec<Transform*> {
  static Applier<Transform*> Parse(const Json& j, LoadContext& ctx) {
    if (j.is_null()) return detail::Constant<Transform*>(nullptr);
    detail::DeferObjectReference(j, ctx, nullptr, "object");
    std::string path = j.get<std::string>();
    return [path](Transform*& field, InstantiateContext& ic) {
      GameObject* o = ic.Resolve(path);
      field = o ? o->transform() : nullptr;
    };
  }
};

/// A component on an object of the same template, by the object's path.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static Applier<Ref<C>> Parse(const Json& j, LoadContext& ctx) {
    if (j.is_null()) return detail::Constant(Ref<C>());
    detail::DeferObjectReference(
        j, ctx, [](Component* c) { return dynamic_cast<C*>(c) != nullptr; }, "component");
    std::string path = j.get<std::string>();
    return [path](Ref<C>& field, InstantiateContext& ic) {
      GameObject* o = ic.Resolve(path);
      field = o ? o->GetComponent<C>() : nullptr;
    };
  }
};

namespace detail {
template <class F>
struct HoldsNumbers : std::bool_constant<std::is_arithmetic_v<F> || std::is_same_v<F, Vector2> ||
                                         std::is_same_v<F, Vector3> || std::is_same_v<F, Color>> {};
template <class F>
struct HoldsNumbers<std::vector<F>> : HoldsNumbers<F> {};
}  // namespace detail

/// Any number a float holds: for values whose own check words the range better.
inline constexpr NumberRange kAnyNumber{-std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::max()};

/// A field parsed by its type's codec, then checked when the file loads: `check` returns "" or
/// the error, reported at the field's JSON path. The check sees the value first (its error
/// names the field's own limits); the numbers must then also lie in the field's range.
template <class T, class F>
typename Binder<T>::Parser CheckedField(F T::*member, std::function<std::string(const F&)> check) {
  return [member, check](const Json& j, LoadContext& ctx) -> Applier<T> {
    F value{};
    InstantiateContext none(static_cast<GameObject*>(nullptr));
    if constexpr (detail::HoldsNumbers<F>::value) {
      {
        RangeScope wide(ctx, kAnyNumber);
        FieldCodec<F>::Parse(j, ctx)(value, none);
      }
      if (std::string error = check(value); !error.empty()) ctx.Fail(error);
      FieldCodec<F>::Parse(j, ctx);
    } else {
      FieldCodec<F>::Parse(j, ctx)(value, none);
      if (std::string error = check(value); !error.empty()) ctx.Fail(error);
    }
    return [member, value](T& obj, InstantiateContext&) { obj.*member = value; };
  };
}

/// An integer field in [lo, hi]; the error states the range.
template <class T, class I>
typename Binder<T>::Parser IntegerIn(I T::*member, I lo, I hi) {
  return [member, lo, hi](const Json& j, LoadContext& ctx) -> Applier<T> {
    RangeScope range(ctx, {static_cast<double>(lo), static_cast<double>(hi)});
    Applier<I> inner = FieldCodec<I>::Parse(j, ctx);
    return [member, inner](T& obj, InstantiateContext& ic) { inner(obj.*member, ic); };
  };
}

/// A number field (or vector, or list) whose numbers lie in `range`, for hand-written parsers
/// that also check the value: the range is checked first.
template <class T, class F>
typename Binder<T>::Parser CheckedFieldIn(F T::*member, NumberRange range,
                                          std::function<std::string(const F&)> check) {
  auto inner = CheckedField<T, F>(member, std::move(check));
  return [inner, range](const Json& j, LoadContext& ctx) -> Applier<T> {
    RangeScope scope(ctx, range);
    return inner(j, ctx);
  };
}

/// A world position (Vector2 or Vector3) within ±kWorldLimit on every axis.
template <class T, class V>
typename Binder<T>::Parser WorldPosition(V T::*member) {
  return CheckedField<T, V>(member, [](const V& v) -> std::string {
    if constexpr (std::is_same_v<V, Vector3>)
      return detail::RangeError({v.x, v.y, v.z}, kWorldLimit, "position");
    else
      return detail::RangeError({v.x, v.y}, kWorldLimit, "position");
  });
}

/// World points ([[x, y], ...]) within ±kWorldLimit, at least `minimum` of them.
template <class T>
typename Binder<T>::Parser WorldPoints(std::vector<Vector2> T::*member, size_t minimum) {
  return CheckedField<T, std::vector<Vector2>>(
      member, [minimum](const std::vector<Vector2>& points) -> std::string {
        if (points.size() < minimum)
          return "expected at least " + std::to_string(minimum) + " points, got " +
                 std::to_string(points.size());
        for (size_t i = 0; i < points.size(); ++i)
          if (std::string e = detail::RangeError({points[i].x, points[i].y}, kWorldLimit, "point");
              !e.empty())
            return "point " + std::to_string(i) + ": " + e;
        return "";
      });
}

// --- Component types -------------------------------------------------------------------------

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::function<Applier<Component>(const Json&, LoadContext&)> parse;
  /// True when `c` is exactly of this type (not a subclass).
  bool (*isExactly)(const Component& c) = nullptr;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& Get();
  template <class T>
  void Add(const std::string& name) {
    ComponentType type;
    type.name = name;
    type.create = [] { return std::make_unique<T>(); };
    type.parse = [](const Json& j, LoadContext& ctx) -> Applier<Component> {
      auto fields = BinderFor<T>().ParseObject(j, ctx, {"type"});
      return [fields](Component& c, InstantiateContext& ic) {
        for (auto& f : fields)
          f(static_cast<T&>(c), ic);
      };
    };
    type.isExactly = [](const Component& c) { return typeid(c) == typeid(T); };
    m_types[name] = std::move(type);
  }
  const ComponentType* Find(std::string_view name) const;

 private:
  std::map<std::string, ComponentType, std::less<>> m_types;
};

/// Registers a component type under its class name, from a static initialiser.
#define REGISTER_COMPONENT(T)                               \
  [[maybe_unused]] static const bool kRegistered_##T = [] { \
    ComponentRegistry::Get().Add<T>(#T);                    \
    return true;                                            \
  }()

// --- Templates -------------------------------------------------------------------------------

struct TemplateNode {
  std::string name = "GameObject";
  std::optional<std::string> tag;
  std::optional<int> layer;
  std::optional<bool> active;
  std::optional<Vector3> position;
  std::optional<float> rotation;
  std::optional<Vector3> scale;
  const Template* instanceOf = nullptr;  // {"template": ...} nodes
  struct ComponentSpec {
    const ComponentType* type;
    Applier<Component> apply;
  };
  std::vector<ComponentSpec> components;
  std::vector<ComponentSpec> overrides;  // template instances only
  std::vector<TemplateNode> children;
};

/// A loaded, validated object tree. Owned by the asset cache; callers hold pointers.
class Template {
 public:
  const std::string& name() const { return m_name; }
  const TemplateNode& root() const { return m_root; }
  /// True when the root object (with the templates it instances) carries a component that
  /// `probe` accepts, e.g. [](Component* c) { return dynamic_cast<GrenadeScripts*>(c); }.
  bool RootHas(bool (*probe)(Component*)) const;

 private:
  friend class Assets;
  friend GameObject* InstantiateTemplate(const Template&, Transform*);
  std::string m_name;
  TemplateNode m_root;
  /// Levels of objects from the root down, template instances included (1: the root alone).
  int m_height = 1;
  bool m_ready = false;
};

/// Builds the objects of a template under `parent` (null: at the root), wakes them and returns
/// the root. The template must be loaded (a Template pointer from Assets always is).
GameObject* InstantiateTemplate(const Template& tmpl, Transform* parent);

/// A template referenced by name from a field: a string (assets/templates/NAME.json) or an
/// inline node. JSON null leaves it empty.
template <>
struct FieldCodec<const Template*> {
  static Applier<const Template*> Parse(const Json& j, LoadContext& ctx);
};

/// A template field whose root must carry component C (a grenade kind must be a grenade);
/// `kind` names C in the error.
template <class T, class C>
typename Binder<T>::Parser TemplateWith(const Template* T::*member, const char* kind) {
  return CheckedField<T, const Template*>(member, [kind](const Template* const& t) -> std::string {
    if (!t || t->RootHas([](Component* c) { return dynamic_cast<C*>(c) != nullptr; })) return "";
    return "template '" + t->name() + "' has no " + kind + " on its root object";
  });
}

class Assets {
 public:
  /// The template assets/templates/NAME.json, loaded once and cached. Null (and one logged
  /// error naming file and path) when it is missing or invalid.
  static const Template* LoadTemplate(const std::string& name);
  /// Like LoadTemplate, but the error comes back in `error` instead of the log.
  static const Template* TryLoadTemplate(const std::string& name, std::string& error);
  /// A template from a node in memory (levels, tests). `file` names it in errors.
  static const Template* TemplateFromJson(const std::string& file, const Json& node,
                                          std::string& error);
  /// A scene file: {"objects": [nodes]}. Instantiating it builds every root object.
  static const Template* LoadScene(const std::string& name, std::string& error);

  /// A record of type T read from assets/PATH.json by T's binder (for levels and other data).
  template <class T>
  static std::optional<T> LoadRecord(const std::string& path, std::string& error) {
    std::string file = path + ".json";
    Json j;
    if (!ReadJson(file, j, error)) return std::nullopt;
    return RecordFromJson<T>(file, j, error);
  }
  template <class T>
  static std::optional<T> RecordFromJson(const std::string& file, const Json& j,
                                         std::string& error) {
    try {
      LoadContext ctx(file, nullptr, false);
      auto fields = BinderFor<T>().ParseObject(j, ctx);
      ctx.CheckReferences();
      T record{};
      InstantiateContext ic(static_cast<GameObject*>(nullptr));
      for (auto& f : fields)
        f(record, ic);
      return record;
    } catch (const AssetError& e) {
      error = e.what();
      return std::nullopt;
    }
  }

  /// A text resource by name: assets/text/NAME (with .txt or .json). Empty when missing.
  static std::optional<std::string> LoadText(const std::string& name);
  /// Reads assets/FILE as JSON; false with "ASSETS: FILE: ..." in `error` otherwise.
  static bool ReadJson(const std::string& file, Json& out, std::string& error);

  /// Forgets every cached template (tests that rewrite assets).
  static void ClearCache();
  /// Counts ClearCache calls: whatever keeps templates beyond one load (a parsed level holds
  /// its layout's) checks it, since the templates it points to are gone after a clear.
  static uint64_t CacheGeneration();

  /// True for a name an asset may have: letters, digits, '_' and '-' (so never a path).
  static bool IsName(std::string_view name);

 private:
  static Template* Slot(const std::string& key, bool& fresh);
  /// `canvas`: the node lies on a user-interface canvas, so its position is in reference pixels.
  /// `depth` counts from 1 at the file's root; `height` grows to the deepest level reached.
  static void ParseNode(const Json& j, TemplateNode& node, LoadContext& ctx, bool canvas, int depth,
                        int& height);
};

/// Builds every root object of a loaded scene template; returns them in file order.
std::vector<GameObject*> InstantiateScene(const Template& scene);
