/*
 * Implements the object tree: local poses, parent links, active state and component lists, while
 * timers, coroutines, destruction and lifecycle callbacks are handed to the Engine. World poses
 * are not stored; each query walks the parent chain, so a moved parent shows in its descendants at
 * the next query. The effective active state is stored instead, and is pushed down the subtree
 * when an object's own flag or its parent changes. The engine is told of such a change after the
 * subtree has been updated. Objects not yet registered, as in a template being built, keep
 * component changes to themselves.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {
uint64_t g_nextObjectId = 1;
}

// --- Object ----------------------------------------------------------------------------------

Object::Object() : m_life(std::make_shared<detail::LifeToken>()), m_id(g_nextObjectId++) {}

// Handles share the token, so it outlives the object and Ref::get() turns null from here on. This
// base destructor runs after the derived ones, so a Ref still reads as set while those run.
Object::~Object() {
  m_life->alive = false;
}

// --- Transform -------------------------------------------------------------------------------

Transform::Affine Transform::LocalMatrix() const {
  // Scale is applied first, then rotation, then translation. With 90 degrees and scale (2, 1) the
  // matrix has a=0, b=2, c=-1, d=0, so local (1, 0) lands at (0, 2) from the object's position.
  float r = m_localRotation * Mathf::Deg2Rad;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * m_localScale.x, sn * m_localScale.x, -sn * m_localScale.y,
          cs * m_localScale.y, m_localPosition.x,   m_localPosition.y};
}

Transform::Affine Transform::WorldMatrix() const {
  Affine m = LocalMatrix();
  for (const Transform* p = m_parent; p; p = p->m_parent) {
    Affine q = p->LocalMatrix();
    // The parent goes on the left, so it also scales and turns the child's offset. A child at x=3
    // under a parent at x=10 with scale 2 gets tx = 2*3 + 10 = 16.
    m = {q.a * m.a + q.c * m.b, q.b * m.a + q.d * m.b,          q.a * m.c + q.c * m.d,
         q.b * m.c + q.d * m.d, q.a * m.tx + q.c * m.ty + q.tx, q.b * m.tx + q.d * m.ty + q.ty};
  }
  return m;
}

void Transform::SetLocalPosition(Vector3 p) {
  // Setting an equal value must not count as a change, or physics would take it for a pose set by
  // code.
  if (p == m_localPosition) return;
  m_localPosition = p;
  Touch();
}

void Transform::SetLocalEulerZ(float degrees) {
  if (degrees == m_localRotation) return;
  m_localRotation = degrees;
  Touch();
}

void Transform::SetLocalScale(Vector3 s) {
  if (s == m_localScale) return;
  m_localScale = s;
  Touch();
}

Vector3 Transform::position() const {
  Affine m = WorldMatrix();
  // Depth takes no part in rotation or scale: it is the plain sum of the chain's local z values.
  float z = 0;
  for (const Transform* t = this; t; t = t->m_parent)
    z += t->m_localPosition.z;
  return {m.tx, m.ty, z};
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Affine m = WorldMatrix();
  float det = m.a * m.d - m.b * m.c;
  // A zero x or y scale anywhere in the chain flattens the matrix and leaves no inverse; a default
  // vector is returned instead of dividing by zero.
  if (std::fabs(det) < 1e-12f) return {};
  float x = world.x - m.tx, y = world.y - m.ty;
  float pz = position().z;
  return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, world.z - pz};
}

void Transform::SetPosition(Vector3 p) {
  if (!m_parent) {
    SetLocalPosition(p);
    return;
  }
  Vector3 local = m_parent->InverseTransformPoint(p);
  SetLocalPosition(local);
}

// The sum is not wrapped: 350 under a parent at 20 gives 370. SetEulerZ relies on this plain sum
// when it subtracts the parent's angle.
float Transform::eulerZ() const {
  float r = 0;
  for (const Transform* t = this; t; t = t->m_parent)
    r += t->m_localRotation;
  return r;
}

void Transform::SetEulerZ(float degrees) {
  SetLocalEulerZ(degrees - (m_parent ? m_parent->eulerZ() : 0.0f));
}

Vector3 Transform::lossyScale() const {
  Vector3 s = Vector3::one();
  for (const Transform* t = this; t; t = t->m_parent)
    s = {s.x * t->m_localScale.x, s.y * t->m_localScale.y, s.z * t->m_localScale.z};
  return s;
}

Vector3 Transform::right() const {
  float r = eulerZ() * Mathf::Deg2Rad;
  return {std::cos(r), std::sin(r), 0};
}

Vector3 Transform::up() const {
  float r = eulerZ() * Mathf::Deg2Rad;
  return {-std::sin(r), std::cos(r), 0};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  Affine m = WorldMatrix();
  return {m.a * local.x + m.c * local.y + m.tx, m.b * local.x + m.d * local.y + m.ty,
          local.z + position().z};
}

Vector3 Transform::TransformVector(Vector3 local) const {
  Affine m = WorldMatrix();
  return {m.a * local.x + m.c * local.y, m.b * local.x + m.d * local.y, local.z};
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->m_parent)
    t = t->m_parent;
  return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->m_parent)
    if (t == ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == m_parent) return;
  // IsChildOf counts the object itself, so parenting to itself is refused too. A cycle would keep
  // the loops that climb m_parent from ending.
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("SCENE: cannot parent '" + m_owner->name + "' under its own descendant '" +
                    parent->m_owner->name + "'");
    return;
  }
  // The world pose and active state must be read before the links change, since they are derived
  // from the old parent.
  Vector3 worldPos = position();
  float worldRot = eulerZ();
  Vector3 worldScale = lossyScale();
  bool wasActive = m_owner->activeInHierarchy();

  if (m_parent) {
    auto& sib = m_parent->m_children;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  m_parent = parent;
  if (parent) parent->m_children.push_back(this);

  if (worldPositionStays) {
    // World scale 2 under a parent of scale 4 becomes local 0.5, and world angle 30 under a parent
    // at 90 becomes -60. Where the parent's scale is zero, the world scale is stored undivided.
    Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    m_localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                    safeDiv(worldScale.z, ps.z)};
    m_localRotation = worldRot - (parent ? parent->eulerZ() : 0.0f);
    m_localPosition = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
  }
  // Counted even when the local pose is kept, because the new parent can still change the world
  // pose.
  Touch();
  m_owner->UpdateActiveInHierarchy(parent ? parent->m_owner->activeInHierarchy() : true);
  // Tolerates having no current engine, and reports only a real change of the effective state.
  if (Engine* e = Engine::Current(); e && wasActive != m_owner->activeInHierarchy())
    e->OnObjectActiveChanged(m_owner, wasActive);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return m_children[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!m_parent) return 0;
  auto& sib = m_parent->m_children;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!m_parent) return;
  auto& sib = m_parent->m_children;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  // The index refers to the list without this child: moving A to 2 in A, B, C gives B, C, A.
  // Out-of-range values go to the nearest end.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  // The count still includes this child, so it is one past the last valid slot once the child is
  // removed; the clamp in SetSiblingIndex brings it back.
  if (m_parent) SetSiblingIndex(m_parent->childCount());
}

// An empty path gives this transform itself. Each name takes the first match in sibling order,
// inactive ones included, with no backtracking: if two children are called Body and only the
// second has Head, "Body/Head" gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/Body//Head" works like "Body/Head".
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    if (part == "..") {
      next = t->m_parent;
    } else {
      for (Transform* c : t->m_children)
        if (c->m_owner->name == part) {
          next = c;
          break;
        }
    }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

// --- GameObject ------------------------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
  // Later components may depend on earlier ones (a collider on its body): release in reverse.
  while (!m_components.empty())
    m_components.pop_back();
}

GameObject* GameObject::Create(std::string name) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
  GameObject* raw = obj.get();
  Engine::Get().Register(raw, std::move(obj));
  return raw;
}

void GameObject::SetLayer(int layer) {
  m_layer = std::clamp(layer, 0, 31);
}

// Only the root's flag counts, so moving an object under another root can change the answer.
bool GameObject::IsPersistent() const {
  const Transform* t = &m_transform;
  while (t->parent())
    t = t->parent();
  return t->gameObject()->m_persistent;
}

// Children keep their own m_activeSelf, so reactivating a parent brings back just those that were
// active before. Telling the engine is left to the caller.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  m_activeInHierarchy = parentActive && m_activeSelf;
  for (Transform* c : m_transform.m_children)
    c->m_owner->UpdateActiveInHierarchy(m_activeInHierarchy);
}

void GameObject::SetActive(bool active) {
  if (active == m_activeSelf) return;
  bool was = m_activeInHierarchy;
  m_activeSelf = active;
  Transform* p = m_transform.parent();
  UpdateActiveInHierarchy(p ? p->gameObject()->activeInHierarchy() : true);
  // Under an inactive parent only the own flag changes, and the engine hears nothing.
  if (was != m_activeInHierarchy) Engine::Get().OnObjectActiveChanged(this, was);
}

int detail::TypeNumberOf(const std::type_info& type) {
  static std::mutex lock;
  static std::unordered_map<std::type_index, int> numbers;
  std::lock_guard<std::mutex> hold(lock);
  // The size is read before the insertion, so types are numbered 0, 1, 2 and so on; a known type
  // keeps its number. None gets -1, the mark of a component not yet added.
  return numbers.try_emplace(std::type_index(type), static_cast<int>(numbers.size())).first->second;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->m_gameObject = this;
  // Set before the engine is notified: hooks run from there may call GetComponent, which finds
  // final types by this number.
  raw->m_typeNumber = detail::TypeNumberOf(typeid(*raw));
  m_componentKinds |= raw->Kinds();
  m_components.push_back(std::move(component));
  if (m_registered) Engine::Get().OnComponentAdded(raw);
  return raw;
}

void GameObject::VisitDepthFirst(bool includeInactive,
                                 const std::function<bool(GameObject*)>& visit) {
  VisitImpl(includeInactive, visit);
}

// False means the visitor asked to stop and ends the whole walk; a skipped inactive subtree
// returns true so that its siblings are still visited.
bool GameObject::VisitImpl(bool includeInactive, const std::function<bool(GameObject*)>& visit) {
  if (!includeInactive && !m_activeInHierarchy) return true;
  if (!visit(this)) return false;
  // Indexing with a fresh size check lets a visit append children, which could invalidate
  // iterators.
  for (size_t i = 0; i < m_transform.m_children.size(); ++i)
    if (!m_transform.m_children[i]->m_owner->VisitImpl(includeInactive, visit)) return false;
  return true;
}

GameObject* GameObject::Find(std::string_view name) {
  for (GameObject* o : Engine::Get().Objects())
    if (o->m_activeInHierarchy && o->name == name) return o;
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* o : Engine::Get().Objects())
    if (o->m_activeInHierarchy && o->tag == tag) return o;
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* o : Engine::Get().Objects())
    if (o->m_activeInHierarchy && o->tag == tag) out.push_back(o);
  return out;
}

// --- Component -------------------------------------------------------------------------------

Component::~Component() = default;

// Reaching this base version shows the hook is not overridden, so its bit is cleared: 7 becomes 6.
// An override must not call it, or it would clear its own bit.
void Component::Update() {
  m_hooks &= static_cast<uint8_t>(~kUpdate);
}
void Component::FixedUpdate() {
  m_hooks &= static_cast<uint8_t>(~kFixedUpdate);
}
void Component::LateUpdate() {
  m_hooks &= static_cast<uint8_t>(~kLateUpdate);
}

void Component::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (m_gameObject && m_gameObject->m_registered) Engine::Get().OnComponentEnabledChanged(this);
}

CoroutineHandle Component::StartCoroutine(Coroutine routine) {
  return Engine::Get().StartCoroutine(this, std::move(routine));
}
void Component::StopCoroutine(CoroutineHandle handle) {
  Engine::Get().StopCoroutine(this, handle);
}
void Component::StopAllCoroutines() {
  Engine::Get().StopAllCoroutines(this);
}

void Component::Invoke(std::string name, float delay, std::function<void()> fn) {
  // A repeat rate of 0 marks a single call.
  Engine::Get().Invoke(this, std::move(name), delay, 0, std::move(fn));
}
void Component::InvokeRepeating(std::string name, float delay, float repeatRate,
                                std::function<void()> fn) {
  Engine::Get().Invoke(this, std::move(name), delay, repeatRate, std::move(fn));
}
void Component::CancelInvoke(std::string_view name) {
  Engine::Get().CancelInvoke(this, name);
}
bool Component::IsInvoking(std::string_view name) const {
  return Engine::Get().IsInvoking(this, name);
}

// --- Free functions ----------------------------------------------------------------------------

void Destroy(Object* obj) {
  if (obj) Engine::Get().MarkDestroy(obj);
}

void Destroy(Object* obj, float seconds) {
  if (!obj) return;
  if (seconds <= 0) {
    Destroy(obj);
    return;
  }
  Engine::Get().ScheduleDestroy(obj, seconds);
}

void DestroyImmediate(Object* obj) {
  if (obj) Engine::Get().DestroyNow(obj);
}

void DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // Set on the root because IsPersistent reads it there; passing a child therefore keeps its whole
  // tree.
  obj->transform()->root()->gameObject()->m_persistent = true;
}

const std::vector<GameObject*>& AllGameObjects() {
  return Engine::Get().Objects();
}
