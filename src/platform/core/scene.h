#pragma once
// The scene graph: game objects with transforms and components, and the lifecycle the engine
// drives through them.
//
// Ownership: the Engine owns every GameObject; a GameObject owns its Transform and components.
// Create objects with `new GameObject` style factories here (`GameObject::Create`), from
// templates (`Instantiate`), or by loading a scene; remove them with `Destroy`.
//
// Lifecycle of a component (see Engine for the frame order):
//   Awake      when its object is (or first becomes) active in the hierarchy;
//   OnEnable   after Awake and whenever it becomes enabled and active again;
//   Start      once, on the first Update pass after it was created active and enabled;
//   Update / FixedUpdate / LateUpdate while enabled and active;
//   OnDisable  when it stops being enabled and active (also before OnDestroy);
//   OnDestroy  when its object is destroyed (only if it had woken).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class Component;
class GameObject;
class Template;

namespace detail {
/// A small number per distinct type, the same for every type_info of that type: comparing two
/// such numbers answers what comparing the type_infos does without comparing their names.
int TypeNumberOf(const std::type_info& type);
template <class T>
int TypeNumber() {
  static const int number = TypeNumberOf(typeid(T));
  return number;
}
}  // namespace detail
class Collider2D;
struct Collision2D;

/// Position, rotation (degrees about z) and scale of an object, relative to its parent.
class Transform final {
 public:
  GameObject* gameObject() const { return m_owner; }

  Vector3 localPosition() const { return m_localPosition; }
  void SetLocalPosition(Vector3 p);
  /// Degrees about z, counter-clockwise.
  float localEulerZ() const { return m_localRotation; }
  void SetLocalEulerZ(float degrees);
  Vector3 localScale() const { return m_localScale; }
  void SetLocalScale(Vector3 s);

  Vector3 position() const;
  void SetPosition(Vector3 p);
  /// World rotation in degrees about z (the sum of the chain's rotations).
  float eulerZ() const;
  void SetEulerZ(float degrees);
  /// World scale: the product of the chain's scales.
  Vector3 lossyScale() const;

  /// The object's own axes in world space (unit length).
  Vector3 right() const;
  Vector3 up() const;

  void Translate(Vector3 delta) { SetPosition(position() + delta); }
  void Rotate(float degrees) { SetLocalEulerZ(m_localRotation + degrees); }

  /// Local point -> world point, and back.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  /// Local direction -> world direction (rotation and scale, no translation).
  Vector3 TransformVector(Vector3 local) const;

  Transform* parent() const { return m_parent; }
  Transform* root();
  /// Moves this object under `parent` (null: to the root). With `worldPositionStays` the world
  /// pose is kept and the local pose recomputed; without it the local pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(m_children.size()); }
  /// Child by index in sibling order; null when out of range.
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  /// A descendant by a path of names ("Body/Head"); null when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;

  /// Incremented whenever this transform's local pose changes (physics uses it to notice
  /// poses set by code).
  uint32_t changeCount() const { return m_changeCount; }

 private:
  friend class GameObject;
  friend class Engine;
  friend struct TemplateBuilder;
  explicit Transform(GameObject* owner) : m_owner(owner) {}
  void Touch() { ++m_changeCount; }
  /// World affine: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
  struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  };
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;

  GameObject* m_owner;
  Transform* m_parent = nullptr;
  std::vector<Transform*> m_children;
  Vector3 m_localPosition;
  float m_localRotation = 0;
  Vector3 m_localScale = Vector3::one();
  uint32_t m_changeCount = 0;
};

class GameObject final : public Object {
 public:
  /// A new empty, active object at the root of the active scene. Awake runs for components as
  /// they are added.
  static GameObject* Create(std::string name = "GameObject");

  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  bool CompareTag(std::string_view t) const { return tag == t; }
  /// Physics layer 0..31; other values are clamped.
  int layer() const { return m_layer; }
  void SetLayer(int layer);

  Transform* transform() { return &m_transform; }
  const Transform* transform() const { return &m_transform; }

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const { return m_activeInHierarchy; }
  void SetActive(bool active);

  /// True from a Destroy call until the object is gone at the end of the frame.
  bool IsDestroying() const { return m_destroying; }
  /// True for objects that survive scene loads.
  bool IsPersistent() const;

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponent(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component);

  // typeid through a template, so that it is looked at where Component is complete.
  template <class C>
  static const std::type_info& DynamicType(const C& c) {
    return typeid(c);
  }
  // The type number of a component's exact type, taken when it was added.
  template <class C>
  static int TypeNumberOfComponent(const C& c) {
    return c.m_typeNumber;
  }
  template <class T>
  T* GetComponent() const {
    // Asked for every frame by widgets and game code, mostly of objects that lack the kind.
    // A final kind has no subclasses, so comparing the exact type answers the same as a
    // dynamic_cast at a fraction of its cost.
    if constexpr (std::is_final_v<T>) {
      const int number = detail::TypeNumber<T>();
      for (auto& c : m_components)
        if (TypeNumberOfComponent(*c) == number) return static_cast<T*>(c.get());
    } else {
      for (auto& c : m_components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  /// This object first, then its descendants depth first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    VisitDepthFirst(includeInactive, [&](GameObject* o) {
      found = o->GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    VisitDepthFirst(includeInactive, [&](GameObject* o) {
      for (T* t : o->GetComponents<T>())
        out.push_back(t);
      return true;
    });
    return out;
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &m_transform; t; t = t->parent())
      if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
  /// The union of Component::Kinds() of every component ever added: a component kind that is
  /// looked for on many objects (a physics body above each collider) is then skipped at once on
  /// objects that never had one, whatever else they hold.
  uint32_t componentKinds() const { return m_componentKinds; }

  /// The first active object with this name, in creation order; null when none.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static GameObject* FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  /// Calls `visit` on this object and its descendants, depth first, in sibling order, until it
  /// returns false. Inactive subtrees are skipped unless `includeInactive`.
  void VisitDepthFirst(bool includeInactive, const std::function<bool(GameObject*)>& visit);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend struct TemplateBuilder;
  friend void DontDestroyOnLoad(GameObject*);
  explicit GameObject(std::string n);
  void UpdateActiveInHierarchy(bool parentActive);
  bool VisitImpl(bool includeInactive, const std::function<bool(GameObject*)>& visit);

  Transform m_transform{this};
  std::vector<std::unique_ptr<Component>> m_components;
  uint32_t m_componentKinds = 0;
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = true;
  bool m_destroying = false;
  bool m_persistent = false;
  bool m_registered = false;  // in the engine's object list (false while a template is built)
};

/// The base of every behaviour. Override the hooks you need; a hook left alone costs nothing
/// per frame.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject* gameObject() const { return m_gameObject; }
  Transform* transform() const { return m_gameObject->transform(); }
  const std::string& tag() const { return m_gameObject->tag; }
  bool CompareTag(std::string_view t) const { return m_gameObject->CompareTag(t); }

  bool enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return m_enabled && m_gameObject->activeInHierarchy(); }
  bool IsDestroying() const { return m_destroying || m_gameObject->IsDestroying(); }

  /// Bits naming what this component is, for GameObject::componentKinds(); 0 for most.
  static constexpr uint32_t kKindBody = 1;  // a physics body that colliders attach to
  virtual uint32_t Kinds() const { return 0; }

  template <class T>
  T* GetComponent() const {
    return m_gameObject->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return m_gameObject->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    return m_gameObject->GetComponentsInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    return m_gameObject->GetComponentInParent<T>();
  }

  // Timed sequences owned by this component. They stop when the object is destroyed or
  // deactivated, never resume after that, and run on the clocks their waits name.
  /// Runs `routine` up to its first wait, now.
  CoroutineHandle StartCoroutine(Coroutine routine);
  void StopCoroutine(CoroutineHandle handle);
  void StopAllCoroutines();

  /// Calls `fn` after `delay` seconds of game time; `name` identifies it for CancelInvoke.
  void Invoke(std::string name, float delay, std::function<void()> fn);
  /// Calls `fn` after `delay`, then every `repeatRate` seconds of game time.
  void InvokeRepeating(std::string name, float delay, float repeatRate, std::function<void()> fn);
  /// Cancels the pending calls of that name (all of this component's with an empty name).
  void CancelInvoke(std::string_view name = {});
  bool IsInvoking(std::string_view name = {}) const;

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  // Physics notifications, delivered after the physics step (never during it).
  virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
  virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
  virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
  virtual void OnTriggerStay2D(Collider2D* /*other*/) {}
  virtual void OnTriggerExit2D(Collider2D* /*other*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  enum HookBits : uint8_t { kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4 };

  GameObject* m_gameObject = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_startQueued = false;
  bool m_onEnableCalled = false;  // between an OnEnable and its OnDisable
  bool m_destroying = false;
  bool m_inLoops = false;
  uint8_t m_hooks = kUpdate | kFixedUpdate | kLateUpdate;  // cleared by the base hooks
  int m_typeNumber = -1;  // of its exact type, set as it joins its object
};

/// Destroys `obj` (an object with its children, or one component) at the end of this frame.
void Destroy(Object* obj);
/// Destroys `obj` after `seconds` of game time.
void Destroy(Object* obj, float seconds);
/// Destroys at once. Not allowed during the physics step or while the engine walks the
/// objects being destroyed; prefer Destroy.
void DestroyImmediate(Object* obj);
/// Keeps `obj`'s root object alive across scene loads.
void DontDestroyOnLoad(GameObject* obj);

/// New objects from a template, active as the template says. Null (with a logged error) when
/// `tmpl` is null.
GameObject* Instantiate(const Template* tmpl);
GameObject* Instantiate(const Template* tmpl, Vector3 position, float eulerZ = 0);
GameObject* Instantiate(const Template* tmpl, Transform* parent, bool worldPositionStays = false);
GameObject* Instantiate(const Template* tmpl, Vector3 position, float eulerZ, Transform* parent);

/// Every live object, in creation order (roots and children alike).
const std::vector<GameObject*>& AllGameObjects();

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  for (GameObject* o : AllGameObjects()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (T* c = o->GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* o : AllGameObjects()) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    for (T* c : o->GetComponents<T>())
      out.push_back(c);
  }
  return out;
}
