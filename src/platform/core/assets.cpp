/*
 * Turns JSON asset files into trees of TemplateNode, checks them, and later builds game objects
 * from those trees. Loading goes from ReadJson to ParseNode, which turns each component's JSON
 * into an applier; references are collected on the way and checked by CheckReferences once the
 * whole tree is known. Finished templates and scenes share one cache that owns them, and a slot
 * only counts as usable once its m_ready is set. Instantiation runs through TemplateBuilder, which
 * first makes all objects and components, then applies the queued fields, then registers the
 * objects with the engine; activation comes last. Load errors travel as AssetError up to the
 * loading functions, which turn them into an error text.
 */
#include "platform/core/assets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/files.h"
#include "platform/core/json_file.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"

// --- Errors and paths ----------------------------------------------------------------------

std::string LoadContext::Pointer() const {
  // Joins the current path segments, so a fault in the third component of a scene's first object
  // reads "/objects/0/components/2". At the top of the file, where there are no segments, it gives
  // "/".
  std::string p;
  for (auto& k : m_path)
    p += "/" + k;
  return p.empty() ? "/" : p;
}

// Always throws. The parsers rely on that: after a failed check they go straight on to read the
// value or index the array, without returning themselves.
void LoadContext::Fail(const std::string& what) const {
  // Keys and names in the message come from the file; a NUL among them would cut the line.
  throw AssetError(Debug::Printable("ASSETS: " + m_file + ": " + Pointer() + ": " + what));
}

// Counts before comparing, so exactly kMaxNodes objects are accepted and the next one fails. The
// count belongs to this context: a template used by the file has a context of its own and is
// counted there.
void LoadContext::CountNode() {
  if (++m_nodes > kMaxNodes)
    Fail("too many objects in one file (at most " + std::to_string(kMaxNodes) + ")");
}

void LoadContext::CountComponent() {
  if (++m_components > kMaxComponents)
    Fail("too many components in one file (at most " + std::to_string(kMaxComponents) + ")");
}

// A reference may name an object further down the file that is not parsed yet, so only the path
// and its check are stored here. The pointer text is taken now because the path segments will be
// gone when CheckReferences runs.
void LoadContext::DeferReference(std::string path,
                                 std::function<std::string(const TemplateNode*)> check) {
  m_deferred.push_back({Pointer(), std::move(path), std::move(check)});
}

namespace {
// The children of a node as instantiated: a template instance brings its template's children
// first, then the node's own.
void EffectiveChildren(const TemplateNode& n, std::vector<const TemplateNode*>& out) {
  // The recursion follows templates based on other templates. It ends because a template still
  // being loaded is refused by TryLoadTemplate, so a chain of instances cannot loop.
  if (n.instanceOf) EffectiveChildren(n.instanceOf->root(), out);
  for (auto& c : n.children)
    out.push_back(&c);
}

// An instance without a name of its own shows its template's root name, as Build does. One step is
// enough for named templates, since TryLoadTemplate makes sure their root has a name.
std::string EffectiveName(const TemplateNode& n) {
  if (n.instanceOf && n.name.empty()) return n.instanceOf->root().name;
  return n.name;
}

// Lists the types in the order Build adds them: those from the template first, then the node's
// own. A type appears twice if both bring it.
void EffectiveComponents(const TemplateNode& n, std::vector<const ComponentType*>& out) {
  if (n.instanceOf) EffectiveComponents(n.instanceOf->root(), out);
  for (auto& c : n.components)
    out.push_back(c.type);
}

// Follows a slash-separated path through the parsed tree, before any object exists. Empty parts
// and "." are skipped, so "." leads to the template's root. Returns null when a name is not found.
const TemplateNode* ResolveNode(const TemplateNode* root, bool scene, const std::string& path) {
  const TemplateNode* cur = root;
  std::string_view rest = path;
  bool first = true;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // Without a further slash the rest becomes empty, which ends the loop after this part.
    // "Body/Gun" gives "Body" and leaves "Gun", then gives "Gun" and leaves nothing.
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    std::vector<const TemplateNode*> kids;
    EffectiveChildren(*cur, kids);
    const TemplateNode* next = nullptr;
    // The first child with the name is taken, with no going back: if two siblings are called "Gun"
    // and only the second has a "Barrel", "Gun/Barrel" finds nothing.
    for (auto* k : kids)
      if (EffectiveName(*k) == part) {
        next = k;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    first = false;
  }
  // In a scene the virtual root is not an object.
  if (scene && first) return nullptr;
  return cur;
}
}  // namespace

void LoadContext::CheckReferences() {
  // Must run after the whole tree is parsed and before the template is marked ready. A path that
  // leads nowhere reaches the check as null, so each check decides for itself what that means.
  for (auto& d : m_deferred) {
    const TemplateNode* target = m_root ? ResolveNode(m_root, m_scene, d.path) : nullptr;
    // The message is put together by hand instead of through Fail, because Fail would name the
    // parser's present position and not the field that holds the reference.
    std::string err = d.check(target);
    if (!err.empty())
      throw AssetError(Debug::Printable("ASSETS: " + m_file + ": " + d.pointer + ": " + err));
  }
}

GameObject* InstantiateContext::Resolve(const std::string& path) const {
  // A scene has no object above its roots, so the first part of the path is matched against the
  // root list and the remainder is searched below that root. "Player/Gun" picks the root "Player",
  // then looks for "Gun" under it.
  if (m_sceneRoots) {
    std::string_view rest = path;
    size_t slash = rest.find('/');
    std::string_view head = rest.substr(0, slash);
    for (GameObject* r : *m_sceneRoots) {
      if (r->name != head) continue;
      // The first root with a matching name settles the answer; a second root of the same name is
      // never tried, even when the rest of the path is not found under the first.
      if (slash == std::string_view::npos) return r;
      Transform* t = r->transform()->Find(rest.substr(slash + 1));
      return t ? t->gameObject() : nullptr;
    }
    return nullptr;
  }
  // The root stays null until BuildRoot has finished the object tree, so fields must not be
  // applied before then.
  if (!m_root) return nullptr;
  Transform* t = m_root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

// --- Codecs ----------------------------------------------------------------------------------

namespace {
// Prints the limit without the six decimals std::to_string gives a float: 500 becomes "500", not
// "500.000000". Any fraction is cut off, so this suits whole limits only.
std::string FormatLimit(float limit) {
  return std::to_string(static_cast<long long>(limit));
}
}  // namespace

namespace detail {
// The common path for numbers in fields: type first, then whether a float can hold it, then the
// range in force in the context. The value is held as a double until both limits have passed.
float JsonFloat(const Json& j, LoadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number");
  const double d = j.get<double>();
  // Converting a double beyond a float's range is undefined, not infinity.
  if (!(std::fabs(d) <= std::numeric_limits<float>::max()))
    ctx.Fail("number out of range: " + j.dump() + " does not fit a float (at most about 3.4e38)");
  CheckRange(d, ctx, false);
  return static_cast<float>(d);
}

// Both ends of the range are allowed, and NaN fails since it compares false with either. `whole`
// changes only the wording of the message; it does not test that the number is whole.
void CheckRange(double v, LoadContext& ctx, bool whole) {
  const NumberRange& r = ctx.Range();
  if (v >= r.lo && v <= r.hi) return;
  auto text = [](double x) {
    std::ostringstream s;
    s << x;
    return s.str();
  };
  ctx.Fail(std::string(whole ? "expected a whole number from " : "expected a number from ") +
           text(r.lo) + " to " + text(r.hi) + (*r.units ? std::string(" ") + r.units : ""));
}

// Returns the message instead of throwing, so the caller can pick the limit and wording first. The
// limit is symmetric and inclusive, and NaN counts as out of range because the comparison is false
// for it.
std::string RangeError(std::initializer_list<float> coordinates, float limit, const char* what,
                       const char* units) {
  for (float c : coordinates) {
    if (std::fabs(c) <= limit) continue;
    const std::string text = FormatLimit(limit);
    return std::string(what) + " out of range (each value must lie within -" + text + " to " +
           text + (*units ? std::string(" ") + units : std::string()) + ")";
  }
  return "";
}

void CheckKeys(const Json& j, LoadContext& ctx, std::initializer_list<const char*> keys) {
  if (!j.is_object()) ctx.Fail("expected an object");
  for (auto& [key, value] : j.items()) {
    bool known = false;
    for (const char* k : keys)
      known = known || key == k;
    if (!known) {
      // Adds the offending key to the path for the length of this block, so the pointer in the
      // error leads to the field itself and not just to the object around it.
      PathSegment seg(ctx, key);
      ctx.Fail("unknown field '" + key + "'");
    }
  }
}

// Keeps one instance per component type, to answer whether a type is of a certain kind without
// building an object. The instance is never added to a GameObject, so a probe may look at its type
// but must not use its object. The map owns it; callers must not delete it.
Component* ProbeInstance(const std::string& typeName) {
  static std::map<std::string, std::unique_ptr<Component>, std::less<>> probes;
  auto it = probes.find(typeName);
  if (it != probes.end()) return it->second.get();
  const ComponentType* t = ComponentRegistry::Get().Find(typeName);
  if (!t) return nullptr;
  return (probes[typeName] = t->create()).get();
}

void DeferObjectReference(const Json& j, LoadContext& ctx, bool (*probe)(Component*),
                          const char* kind) {
  if (!j.is_string()) ctx.Fail(std::string("expected the path of an ") + kind + " (a string)");
  std::string path = j.get<std::string>();
  // The lambda captures the path by value, since it runs long after this function has returned. A
  // null `probe` means any object will do; otherwise one component of the target, its template's
  // included, has to satisfy it.
  ctx.DeferReference(path, [path, probe](const TemplateNode* target) -> std::string {
    if (!target) return "reference '" + path + "' leads to no object of this file";
    if (!probe) return "";
    std::vector<const ComponentType*> types;
    EffectiveComponents(*target, types);
    for (auto* t : types)
      if (probe(ProbeInstance(t->name))) return "";
    return "object '" + path + "' has no component of the referenced kind";
  });
}
}  // namespace detail

namespace {
// The length is checked before anything is read, so callers may index the first minN entries
// freely and need to test the size only for the optional ones. Each index joins the path, so a bad
// second number is reported at ".../1".
std::vector<float> FloatArray(const Json& j, LoadContext& ctx, size_t minN, size_t maxN) {
  if (!j.is_array() || j.size() < minN || j.size() > maxN)
    ctx.Fail("expected an array of " + std::to_string(minN) +
             (maxN > minN ? " to " + std::to_string(maxN) : "") + " numbers");
  std::vector<float> v;
  for (size_t i = 0; i < j.size(); ++i) {
    PathSegment seg(ctx, std::to_string(i));
    v.push_back(detail::JsonFloat(j[i], ctx));
  }
  return v;
}

// Gives 0 to 15, or -1 for a character that is not a hex digit; upper and lower case count the
// same.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Applier<Vector2> FieldCodec<Vector2>::Parse(const Json& j, LoadContext& ctx) {
  auto v = FloatArray(j, ctx, 2, 2);
  return detail::Constant(Vector2{v[0], v[1]});
}

// The third number is optional: [3, 4] becomes (3, 4, 0).
Applier<Vector3> FieldCodec<Vector3>::Parse(const Json& j, LoadContext& ctx) {
  auto v = FloatArray(j, ctx, 2, 3);
  return detail::Constant(Vector3{v[0], v[1], v.size() > 2 ? v[2] : 0.0f});
}

Applier<Color> FieldCodec<Color>::Parse(const Json& j, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      // Alpha starts at 1, so the short form stays opaque. "#ff8000" gives 255/255 = 1, 128/255 =
      // about 0.502 and 0.
      float ch[4] = {1, 1, 1, 1};
      bool ok = true;
      // `i` steps over digit pairs, with the '#' shifting each by one. Seven characters give i =
      // 0, 2, 4 and fill three channels; nine also give i = 6 and fill alpha.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        // A bad digit makes the channel value computed next meaningless, but `ok` then keeps the
        // colour from being used and the loop falls through to the error.
        if (hi < 0 || lo < 0) ok = false;
        ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      if (ok) return detail::Constant(Color{ch[0], ch[1], ch[2], ch[3]});
    }
    ctx.Fail("expected a colour as \"#rrggbb\" or \"#rrggbbaa\"");
  }
  // Array channels are taken as they are, with no division by 255, so full red is [1, 0, 0]. A
  // missing fourth number means opaque.
  auto v = FloatArray(j, ctx, 3, 4);
  return detail::Constant(Color{v[0], v[1], v[2], v.size() > 3 ? v[3] : 1.0f});
}

Applier<const Template*> FieldCodec<const Template*>::Parse(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return detail::Constant<const Template*>(nullptr);
  const Template* t = nullptr;
  std::string error;
  if (j.is_string()) {
    t = Assets::TryLoadTemplate(j.get<std::string>(), error);
    if (!t) ctx.Fail("template '" + j.get<std::string>() + "' did not load: " + error);
  } else if (j.is_object()) {
    // An inline node becomes a template named after its file and position, such as
    // "templates/tank.json#/components/0/...". Its errors already carry that place, so they are
    // thrown on unchanged instead of being wrapped by Fail.
    t = Assets::TemplateFromJson(ctx.file() + "#" + ctx.Pointer(), j, error);
    if (!t) throw AssetError(error);
  } else {
    ctx.Fail("expected a template name or an object node");
  }
  return detail::Constant(t);
}

// Looks only at the root object, with the components it takes from its own template; children are
// not searched.
bool Template::RootHas(bool (*probe)(Component*)) const {
  std::vector<const ComponentType*> types;
  EffectiveComponents(m_root, types);
  for (const ComponentType* t : types)
    if (probe(detail::ProbeInstance(t->name))) return true;
  return false;
}

// --- Registry --------------------------------------------------------------------------------

ComponentRegistry& ComponentRegistry::Get() {
  // Created on the first call, so code that runs during static initialisation can use the registry
  // whatever the order of the source files.
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = m_types.find(name);
  return it == m_types.end() ? nullptr : &it->second;
}

// --- Loading ---------------------------------------------------------------------------------

namespace {
// Owns every template and scene. Keys start with "templates/", "scenes/" or "inline:", and names
// can hold neither '/' nor ':', so the kinds cannot collide. The pointers stay valid while nested
// loads add entries, because each template is allocated on its own.
std::map<std::string, std::unique_ptr<Template>, std::less<>>& Cache() {
  static std::map<std::string, std::unique_ptr<Template>, std::less<>> cache;
  return cache;
}
// Failed loads are remembered too, so a broken asset logs once.
std::map<std::string, std::string, std::less<>>& Failures() {
  static std::map<std::string, std::string, std::less<>> failures;
  return failures;
}

// ParseNode rejects any key not listed here, so a new node field has to be added both here and
// there.
const std::set<std::string>& NodeKeys() {
  static const std::set<std::string> keys = {"name",     "tag",      "layer",    "active",
                                             "position", "rotation", "scale",    "components",
                                             "children", "template", "overrides"};
  return keys;
}
}  // namespace

// Dots and slashes are not allowed, which keeps a name from carrying an extension or leading into
// another folder. The length limit is 128 characters, and an empty name fails.
bool Assets::IsName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

bool Assets::ReadJson(const std::string& file, Json& out, std::string& error) {
  // Every asset lives in a folder of the assets tree under a plain name; a file name made up
  // from a field ("../settings") must not reach files elsewhere.
  const std::filesystem::path relative(file);
  bool inside = !relative.empty() && relative.is_relative();
  // Each part of the path is tested by itself: "templates/tank.json" passes as "templates" and
  // "tank", while ".." and "a.b.json" fail because their stems contain dots.
  for (const auto& part : relative)
    inside = inside && Assets::IsName(part.stem().string()) &&
             (part.extension().empty() || part.extension() == ".json");
  if (!inside) {
    error = "ASSETS: " + file + ": not an asset name (names are letters, digits, '_' and '-')";
    return false;
  }
  auto path = Paths::AssetDir() / file;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "ASSETS: " + file + ": missing asset (no file " + path.string() + ")";
    return false;
  }
  std::string why;
  if (!JsonFile::Read(path, out, why)) {
    error = "ASSETS: " + file + ": " + why;
    return false;
  }
  return true;
}

namespace {
// Objects on a user-interface canvas are placed in reference pixels, not world units.
bool IsCanvasType(const ComponentType* type) {
  return type->name == "Canvas" || type->name == "RectTransform";
}

// How deep ParseNode calls are nested right now, across files: templates used by templates
// and templates written inline in a field each start a new file's tree, and the stack must
// hold all of them.
int g_parseNesting = 0;
// Inline templates and used templates restart `depth` at 1, so the depth limit alone does not
// bound the stack. This limit covers the sum across all the files being parsed at once.
constexpr int kMaxParseNesting = 4 * kMaxNodeDepth;

// Counts in the constructor and back in the destructor, so the count is also restored when Fail
// throws through many levels. A copy would count down twice, hence no copying.
struct NestingGuard {
  NestingGuard() { ++g_parseNesting; }
  ~NestingGuard() { --g_parseNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

}  // namespace

// Fills `node` from one JSON object and recurses into its children. `depth` is this node's level,
// 1 for a root; `canvas` is true when an ancestor is on a canvas; `height` collects the deepest
// level reached, which becomes the template's m_height. Throws AssetError at the first fault,
// leaving the node half filled.
void Assets::ParseNode(const Json& j, TemplateNode& node, LoadContext& ctx, bool canvas, int depth,
                       int& height) {
  // A hand-edited file can nest objects without end; the loader and everything that walks the
  // tree later recurse once per level.
  NestingGuard nesting;
  if (depth > kMaxNodeDepth)
    ctx.Fail("objects nest more than " + std::to_string(kMaxNodeDepth) + " deep");
  if (g_parseNesting > kMaxParseNesting)
    ctx.Fail("templates nest more than " + std::to_string(kMaxParseNesting) +
             " deep (counting the templates written inside fields)");
  height = std::max(height, depth);
  if (!j.is_object()) ctx.Fail("expected an object node");
  ctx.CountNode();
  for (auto& [key, value] : j.items()) {
    if (!NodeKeys().count(key)) {
      PathSegment seg(ctx, key);
      ctx.Fail("unknown key '" + key + "'");
    }
  }
  if (j.contains("template")) {
    PathSegment seg(ctx, "template");
    const Json& t = j["template"];
    if (!t.is_string()) ctx.Fail("expected a template name");
    std::string error;
    node.instanceOf = TryLoadTemplate(t.get<std::string>(), error);
    if (!node.instanceOf)
      ctx.Fail("template '" + t.get<std::string>() + "' did not load: " + error);
    // The template's root takes this node's own level, hence the minus one: a template 3 levels
    // high used at depth 5 fills levels 5 to 7, and 5 - 1 + 3 = 7.
    if (depth - 1 + node.instanceOf->m_height > kMaxNodeDepth)
      ctx.Fail("objects nest more than " + std::to_string(kMaxNodeDepth) +
               " deep with the objects of template '" + node.instanceOf->name() + "'");
    height = std::max(height, depth - 1 + node.instanceOf->m_height);
    node.name.clear();  // take the template's unless overridden
  }
  if (j.contains("name")) {
    PathSegment seg(ctx, "name");
    if (!j["name"].is_string()) ctx.Fail("expected a string");
    node.name = j["name"].get<std::string>();
  }
  if (j.contains("tag")) {
    PathSegment seg(ctx, "tag");
    if (!j["tag"].is_string()) ctx.Fail("expected a string");
    node.tag = j["tag"].get<std::string>();
  }
  if (j.contains("layer")) {
    PathSegment seg(ctx, "layer");
    const Json& l = j["layer"];
    if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31)
      ctx.Fail("expected a layer number 0..31");
    node.layer = l.get<int>();
  }
  if (j.contains("active")) {
    PathSegment seg(ctx, "active");
    if (!j["active"].is_boolean()) ctx.Fail("expected true or false");
    node.active = j["active"].get<bool>();
  }
  // Components first: a canvas or a rect transform says the position is in pixels.
  std::vector<const ComponentType*> types;
  // This early pass only gathers types and passes over malformed or unknown entries; the
  // components step below reports those with their exact place. Types from the template count too,
  // so an instance of a canvas template is also placed in pixels.
  if (node.instanceOf) EffectiveComponents(node.instanceOf->root(), types);
  if (j.contains("components") && j["components"].is_array())
    for (const Json& c : j["components"])
      if (c.is_object() && c.contains("type") && c["type"].is_string())
        if (const ComponentType* t = ComponentRegistry::Get().Find(c["type"].get<std::string>()))
          types.push_back(t);
  // Once set, it goes down to all children, even those without a canvas component of their own.
  canvas = canvas || std::any_of(types.begin(), types.end(), IsCanvasType);
  // A parsed codec gives an applier that wants a context, though a constant vector needs none. An
  // empty one is enough to get the position out now.
  InstantiateContext none(static_cast<GameObject*>(nullptr));
  if (j.contains("position")) {
    PathSegment seg(ctx, "position");
    Vector3 v;
    {
      // Held to the world's or the canvas's limit below, which the error then names.
      RangeScope wide(ctx, kAnyNumber);
      FieldCodec<Vector3>::Parse(j["position"], ctx)(v, none);
    }
    const std::string error = canvas ? detail::RangeError({v.x, v.y, v.z}, kCanvasLimit, "position",
                                                          "reference pixels on a canvas")
                                     : detail::RangeError({v.x, v.y, v.z}, kWorldLimit, "position");
    if (!error.empty()) ctx.Fail(error);
    node.position = v;
  }
  if (j.contains("rotation")) {
    PathSegment seg(ctx, "rotation");
    node.rotation = detail::JsonFloat(j["rotation"], ctx);
  }
  if (j.contains("scale")) {
    PathSegment seg(ctx, "scale");
    RangeScope wide(ctx, kAnyNumber);  // held to kScaleLimit below
    if (j["scale"].is_number()) {
      float s = detail::JsonFloat(j["scale"], ctx);
      // A single number scales x and y only: 2 becomes (2, 2, 1).
      node.scale = Vector3{s, s, 1};
    } else {
      Vector3 v{1, 1, 1};
      auto f = FloatArray(j["scale"], ctx, 2, 3);
      v = {f[0], f[1], f.size() > 2 ? f[2] : 1.0f};
      node.scale = v;
    }
    if (std::string error = detail::RangeError({node.scale->x, node.scale->y, node.scale->z},
                                               kScaleLimit, "scale", "");
        !error.empty())
      ctx.Fail(error);
  }
  if (j.contains("components")) {
    PathSegment seg(ctx, "components");
    const Json& comps = j["components"];
    if (!comps.is_array()) ctx.Fail("expected an array of components");
    for (size_t i = 0; i < comps.size(); ++i) {
      PathSegment item(ctx, std::to_string(i));
      ctx.CountComponent();
      const Json& c = comps[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        ctx.Fail("a component needs a \"type\" string");
      std::string typeName = c["type"].get<std::string>();
      const ComponentType* type = ComponentRegistry::Get().Find(typeName);
      if (!type) {
        PathSegment ts(ctx, "type");
        ctx.Fail("unknown component '" + typeName + "'");
      }
      // The fields are parsed once here, so faults show up at load time with their path. The
      // resulting applier runs again for each object built from the template.
      node.components.push_back({type, type->parse(c, ctx)});
    }
  }
  if (j.contains("overrides")) {
    PathSegment seg(ctx, "overrides");
    if (!node.instanceOf) ctx.Fail("overrides need a \"template\"");
    const Json& list = j["overrides"];
    if (!list.is_array()) ctx.Fail("expected an array of component fields");
    std::vector<const ComponentType*> present;
    // An override may only address a component the template's root really has, inherited ones
    // included. Build then finds it on the made object; a type on a child object is refused here.
    EffectiveComponents(node.instanceOf->root(), present);
    for (size_t i = 0; i < list.size(); ++i) {
      PathSegment item(ctx, std::to_string(i));
      const Json& c = list[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        ctx.Fail("an override needs a \"type\" string");
      const std::string typeName = c["type"].get<std::string>();
      const ComponentType* type = ComponentRegistry::Get().Find(typeName);
      if (!type || std::find(present.begin(), present.end(), type) == present.end()) {
        PathSegment ts(ctx, "type");
        ctx.Fail("template '" + node.instanceOf->name() + "' has no " + typeName + " on its root");
      }
      node.overrides.push_back({type, type->parse(c, ctx)});
    }
  }
  if (j.contains("children")) {
    PathSegment seg(ctx, "children");
    const Json& kids = j["children"];
    if (!kids.is_array()) ctx.Fail("expected an array of nodes");
    for (size_t i = 0; i < kids.size(); ++i) {
      PathSegment item(ctx, std::to_string(i));
      // The recursion adds to the child's own list, never to this one, so the reference from
      // back() stays valid until it returns.
      node.children.emplace_back();
      ParseNode(kids[i], node.children.back(), ctx, canvas, depth + 1, height);
    }
  }
}

// Finds or creates the entry for a key. A fresh template is empty and not ready, and the caller
// must either finish it and set m_ready or deal with the failure.
Template* Assets::Slot(const std::string& key, bool& fresh) {
  auto& cache = Cache();
  auto it = cache.find(key);
  fresh = it == cache.end();
  if (fresh) it = cache.emplace(key, std::make_unique<Template>()).first;
  return it->second.get();
}

// Returns the cached template or loads it, with any templates it uses. Gives null and fills
// `error` on failure, without logging.
const Template* Assets::TryLoadTemplate(const std::string& name, std::string& error) {
  if (!IsName(name)) {
    error = "ASSETS: '" + name +
            "' is not a template name (names are letters, digits, '_' and '-', looked up in "
            "templates/)";
    return nullptr;
  }
  std::string key = "templates/" + name;
  if (auto f = Failures().find(key); f != Failures().end()) {
    error = f->second;
    return nullptr;
  }
  bool fresh;
  // The slot is taken before parsing so that a cycle shows: if A uses B and B uses A, the inner
  // request for A finds its slot present but not ready. B then fails, and A with it.
  Template* t = Slot(key, fresh);
  if (!fresh) {
    if (!t->m_ready) {
      // A template that contains itself would never finish building.
      error = "ASSETS: templates/" + name + ".json: the template contains itself";
      return nullptr;
    }
    return t;
  }
  std::string file = "templates/" + name + ".json";
  Json j;
  if (!ReadJson(file, j, error)) {
    // The half-made slot has to go, or a later request would find it not ready and report a
    // template that contains itself.
    Cache().erase(key);
    Failures()[key] = error;
    return nullptr;
  }
  try {
    t->m_name = name;
    LoadContext ctx(file, &t->m_root, false);
    // The file's name is the default, set before parsing so that a "name" key can replace it.
    t->m_root.name = name;
    ParseNode(j, t->m_root, ctx, false, 1, t->m_height);
    // ParseNode clears the name when the root is itself an instance of another template, so the
    // default is put back; EffectiveName and Build depend on it.
    if (t->m_root.name.empty()) t->m_root.name = name;
    ctx.CheckReferences();
    t->m_ready = true;
    return t;
  } catch (const AssetError& e) {
    error = e.what();
    Cache().erase(key);
    Failures()[key] = error;
    return nullptr;
  }
}

const Template* Assets::LoadTemplate(const std::string& name) {
  std::string error;
  const Template* t = TryLoadTemplate(name, error);
  if (!t) Debug::LogError(error);
  return t;
}

const Template* Assets::TemplateFromJson(const std::string& file, const Json& node,
                                         std::string& error) {
  // Inline templates are kept for the life of the process under their file and path.
  static int counter = 0;
  bool fresh;
  // The running number gives each call a slot of its own, so reading the same field twice makes
  // two templates instead of overwriting one still in use.
  Template* t = Slot("inline:" + file + ":" + std::to_string(counter++), fresh);
  try {
    t->m_name = file;
    // The inline tree has its own root and context, so references written in it are looked up
    // inside it and cannot reach objects of the surrounding file.
    LoadContext ctx(file, &t->m_root, false);
    ParseNode(node, t->m_root, ctx, false, 1, t->m_height);
    ctx.CheckReferences();
    t->m_ready = true;
    return t;
  } catch (const AssetError& e) {
    error = e.what();
    return nullptr;
  }
}

// Loads a scene under a root node that only holds the list of objects and never becomes an object
// itself. Unlike templates, failed scenes are not remembered, so the next call reads the file
// again.
const Template* Assets::LoadScene(const std::string& name, std::string& error) {
  if (!IsName(name)) {
    error = "ASSETS: '" + name + "' is not a scene name (letters, digits, '_' and '-')";
    return nullptr;
  }
  std::string key = "scenes/" + name;
  bool fresh;
  Template* t = Slot(key, fresh);
  if (!fresh && t->m_ready) return t;
  std::string file = "scenes/" + name + ".json";
  Json j;
  if (!ReadJson(file, j, error)) {
    Cache().erase(key);
    return nullptr;
  }
  try {
    t->m_name = name;
    LoadContext ctx(file, &t->m_root, true);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
      ctx.Fail("a scene is an object with an \"objects\" array");
    for (auto& [key2, value] : j.items()) {
      if (key2 != "objects") {
        PathSegment seg(ctx, key2);
        ctx.Fail("unknown key '" + key2 + "'");
      }
    }
    PathSegment seg(ctx, "objects");
    for (size_t i = 0; i < j["objects"].size(); ++i) {
      PathSegment item(ctx, std::to_string(i));
      t->m_root.children.emplace_back();
      // Scene objects start at depth 1, like a template's root, since the root above them is not
      // an object. A scene object may therefore nest as deep as a template.
      ParseNode(j["objects"][i], t->m_root.children.back(), ctx, false, 1, t->m_height);
    }
    ctx.CheckReferences();
    t->m_ready = true;
    return t;
  } catch (const AssetError& e) {
    error = e.what();
    Cache().erase(key);
    return nullptr;
  }
}

std::optional<std::string> Assets::LoadText(const std::string& name) {
  if (!IsName(name)) return std::nullopt;
  // The candidates are tried in this order and the first file that can be read wins, so
  // "intro.txt" hides "intro.json".
  for (const char* ext : {"", ".txt", ".json"}) {
    auto path = Paths::AssetDir() / "text" / (name + ext);
    if (std::optional<std::string> text = Files::Read(path)) return text;
  }
  return std::nullopt;
}

namespace {
uint64_t g_cacheGeneration = 0;
}  // namespace

// Destroys all templates and scenes, inline ones included, so no Template pointer obtained earlier
// may be used afterwards. Forgetting the failures lets a repaired file load. The generation goes
// up by one so that holders of such pointers can notice.
void Assets::ClearCache() {
  Cache().clear();
  Failures().clear();
  ++g_cacheGeneration;
}

uint64_t Assets::CacheGeneration() {
  return g_cacheGeneration;
}

// --- Instantiation -----------------------------------------------------------------------------

struct TemplateBuilder {
  // A field set waiting to be applied. `apply` points into the template's node, so the template
  // must stay alive until Finish; the context is shared because BuildRoot fills it in after these
  // entries are queued.
  struct Pending {
    Component* component;
    const Applier<Component>* apply;
    std::shared_ptr<InstantiateContext> ctx;
  };
  // Owns the new objects until Finish hands them to the engine. Each is allocated separately, so
  // the transform links between them survive the vector growing.
  std::vector<std::unique_ptr<GameObject>> made;
  std::vector<Pending> pending;

  GameObject* NewObject(const std::string& name, GameObject* parent) {
    made.push_back(std::unique_ptr<GameObject>(new GameObject(name)));
    GameObject* o = made.back().get();
    if (parent) {
      o->m_transform.m_parent = &parent->m_transform;
      parent->m_transform.m_children.push_back(&o->m_transform);
    }
    return o;
  }

  // Builds `node` and its subtree under `parent`. A template instance gets its own context, so
  // its references resolve inside it; the node's own fields use `ctx`.
  GameObject* Build(const TemplateNode& node, GameObject* parent,
                    const std::shared_ptr<InstantiateContext>& ctx) {
    GameObject* o;
    if (node.instanceOf) {
      // The instance's whole subtree, its components and their queued fields exist before anything
      // of this node is added, so this node's name, settings and children come on top of the
      // template's.
      o = BuildRoot(node.instanceOf->root(), parent);
      if (!node.name.empty()) o->name = node.name;
      // Queued after the instance's own fields, so they win.
      for (auto& spec : node.overrides) {
        // The first component of exactly this type takes the override. The node's own components
        // are added further down, so an override cannot land on one of them by mistake.
        for (auto& c : o->components()) {
          if (!spec.type->isExactly(*c)) continue;
          pending.push_back({c.get(), &spec.apply, ctx});
          break;
        }
      }
    } else {
      o = NewObject(node.name, parent);
    }
    // These values are optional: one that the file leaves out keeps what the template or the new
    // object already has.
    if (node.tag) o->tag = *node.tag;
    if (node.layer) o->m_layer = *node.layer;
    if (node.active) o->m_activeSelf = *node.active;
    if (node.position) o->m_transform.m_localPosition = *node.position;
    if (node.rotation) o->m_transform.m_localRotation = *node.rotation;
    if (node.scale) o->m_transform.m_localScale = *node.scale;
    for (auto& spec : node.components) {
      Component* c = o->AddComponent(spec.type->create());
      // Only queued, because a field may refer to an object that is built later in the tree.
      pending.push_back({c, &spec.apply, ctx});
    }
    for (auto& child : node.children)
      Build(child, o, ctx);
    return o;
  }

  GameObject* BuildRoot(const TemplateNode& root, GameObject* parent) {
    // The context's root is filled in once the object exists.
    auto ctx = std::make_shared<InstantiateContext>(static_cast<GameObject*>(nullptr));
    size_t first = made.size();
    GameObject* o = Build(root, parent, ctx);
    (void)first;
    *ctx = InstantiateContext(o);
    return o;
  }

  // The order matters: the active state is settled over the complete tree, then fields are applied
  // in queue order, so later entries such as overrides win, and only then does the engine take
  // over the objects.
  void Finish(Engine& engine, const std::vector<GameObject*>& roots) {
    for (GameObject* r : roots)
      r->UpdateActiveInHierarchy(true);
    for (auto& p : pending)
      (*p.apply)(*p.component, *p.ctx);
    for (auto& o : made) {
      // The raw pointer is fetched beforehand because the order in which call arguments are
      // evaluated is not fixed, and the move could empty `o` first.
      GameObject* raw = o.get();
      engine.Register(raw, std::move(o));
    }
  }
};

namespace {
// The common path of all single-object overloads; a null `pos` or `rot` leaves the template's own
// value. A null template is logged and gives null.
GameObject* Spawn(const Template* tmpl, Transform* parent, const Vector3* pos, const float* rot,
                  bool worldPositionStays) {
  if (!tmpl) {
    Debug::LogError("SCENE: Instantiate called with no template");
    return nullptr;
  }
  Engine& engine = Engine::Get();
  TemplateBuilder b;
  GameObject* root = b.BuildRoot(tmpl->root(), nullptr);
  b.Finish(engine, {root});
  // The object is built without a parent and attached afterwards. Position and angle follow the
  // attachment, so they are set under the final parent, and activation waits until the object is
  // in place.
  if (parent) root->transform()->SetParent(parent, worldPositionStays);
  if (pos) root->transform()->SetPosition(*pos);
  if (rot) root->transform()->SetEulerZ(*rot);
  engine.Activate(root);
  return root;
}
}  // namespace

GameObject* InstantiateTemplate(const Template& tmpl, Transform* parent) {
  return Spawn(&tmpl, parent, nullptr, nullptr, false);
}

GameObject* Instantiate(const Template* tmpl) {
  return Spawn(tmpl, nullptr, nullptr, nullptr, false);
}

GameObject* Instantiate(const Template* tmpl, Vector3 position, float eulerZ) {
  return Spawn(tmpl, nullptr, &position, &eulerZ, false);
}

GameObject* Instantiate(const Template* tmpl, Transform* parent, bool worldPositionStays) {
  return Spawn(tmpl, parent, nullptr, nullptr, worldPositionStays);
}

GameObject* Instantiate(const Template* tmpl, Vector3 position, float eulerZ, Transform* parent) {
  return Spawn(tmpl, parent, &position, &eulerZ, true);
}

// Builds all the scene's objects with one shared context, so a field in one root can refer to an
// object under another. The roots are activated in file order, after the fields of the entire
// scene are applied.
std::vector<GameObject*> InstantiateScene(const Template& scene) {
  Engine& engine = Engine::Get();
  TemplateBuilder b;
  std::vector<GameObject*> roots;
  auto ctx = std::make_shared<InstantiateContext>(&roots);
  for (auto& node : scene.root().children)
    roots.push_back(b.Build(node, nullptr, ctx));
  // The scene context points at `roots`, which lives until the fields are applied.
  b.Finish(engine, roots);
  // Activating one root can run game code that affects the others, so the loop goes through
  // handles and skips any that have become null.
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (GameObject* o = r.get()) engine.Activate(o);
  return roots;
}
