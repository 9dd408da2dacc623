/*
 * Keeps a Box2D body and its object's transform in step and hands the component's settings to that
 * body. EnsureBody builds the body from the stored members; after that, setters for settings store
 * the value and pass it on, while velocity lives in Box2D except during a drive. TakeTransform
 * carries the object's pose into the body and WriteTransform carries it back, and both restamp the
 * transform chain so that a synced pose is not taken for a new move. Calls that reset Box2D's mass
 * data are followed by ApplyMass, which puts the chosen mass back.
 */
#include "platform/physics/rigidbody2d.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics_binding.h"
#include "platform/physics/physics_world.h"

namespace {
// A switch and not a cast, because Box2D numbers its types differently (static is 0, dynamic is
// 2). Values outside the enum become dynamic.
b2BodyType ToB2Type(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic:
      return b2_kinematicBody;
    case RigidbodyType2D::Static:
      return b2_staticBody;
    default:
      return b2_dynamicBody;
  }
}

// Entries stand in the order of the enum's values (0 Dynamic, 1 Kinematic, 2 Static), so the two
// must change together.
const char* const kBodyTypeNames[] = {"Dynamic", "Kinematic", "Static"};
const char* const kDetectionNames[] = {"Discrete", "Continuous"};
}  // namespace

Rigidbody2D::~Rigidbody2D() {
  // From here ShouldBeInWorld is false, EnsureBody makes no new body and ApplyMass does nothing,
  // so colliders leaving below cannot revive this one.
  m_releasing = true;
  if (!m_body) return;
  // The colliders leave with the body, then fall back to the next body above (or become
  // static), unless they go too.
  std::vector<Collider2D*> colliders = m_colliders;
  // Works on the copy, since Detach erases from m_colliders and the second loop still needs the
  // full list.
  for (Collider2D* c : colliders)
    c->RemoveFromWorld(true);
  m_world->DestroyBody(m_body);  // joints on it break (the destruction listener tells them)
  m_body = nullptr;
  m_world->RemoveBody(this);
  for (Collider2D* c : colliders)
    if (!MarkedForDestruction(c)) c->AddToWorld();
}

bool Rigidbody2D::ShouldBeInWorld() const {
  return m_simulated && !m_releasing && isActiveAndEnabled();
}

// Returns the existing body or makes one; null while releasing or while the world is locked in a
// step, so callers must check.
b2Body* Rigidbody2D::EnsureBody() {
  if (m_body) return m_body;
  if (m_releasing) return nullptr;
  m_world = &PhysicsWorld::Get();
  if (m_world->world().IsLocked()) {
    Debug::LogError("PHYSICS: body '" + gameObject()->name +
                    "' cannot be made during the physics step");
    return nullptr;
  }
  const Transform* t = transform();
  b2BodyDef def;
  def.type = ToB2Type(m_bodyType);
  def.position = ToB2(t->position());
  def.angle = t->eulerZ() * Mathf::Deg2Rad;
  // Velocities set before the body existed were kept in the saved members, the angular one already
  // in radians per second.
  def.linearVelocity = ToB2(m_savedVelocity);
  def.angularVelocity = m_savedAngular;
  def.linearDamping = m_drag;
  def.angularDamping = m_angularDrag;
  def.gravityScale = m_gravityScale;
  def.fixedRotation = m_freezeRotation;
  def.allowSleep = m_sleepingAllowed;
  def.bullet = m_detection == CollisionDetectionMode2D::Continuous;
  // A body first asked for by a collider may be made while this component is not active; it then
  // starts outside the world.
  def.enabled = ShouldBeInWorld();
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  m_body = m_world->world().CreateBody(&def);
  // The body holds the velocity now; the saved pair is free to serve the next drive.
  m_savedVelocity = {};
  m_savedAngular = 0;
  m_world->AddBody(this);
  m_jumpNext = true;
  // The pose was just read from the transform, so it counts as synced.
  Restamp();
  ApplyMass();
  return m_body;
}

void Rigidbody2D::OnEnable() {
  const bool existed = m_body != nullptr;
  if (!EnsureBody()) return;
  if (existed) {
    // A body made earlier may hold an old pose; it jumps to the current one before entering the
    // world.
    TakeTransform(false);
    m_jumpNext = true;
  }
  UpdateEnabled();
  // Colliders below that now belong to this body but were attached elsewhere (this body was
  // added after them) move over.
  for (Collider2D* c : GetComponentsInChildren<Collider2D>())
    if (c->m_index >= 0 && c->m_attached != this && c->FindBody() == this) c->Rebuild();
}

void Rigidbody2D::OnDisable() {
  // Also called on the way to destruction, while the object still counts as active: leave now.
  if (!m_body || !m_body->IsEnabled()) return;
  // Disabled directly, because UpdateEnabled would ask ShouldBeInWorld, which can still say true
  // here.
  m_body->SetEnabled(false);
  m_world->FlushIfIdle();
}

void Rigidbody2D::UpdateEnabled() {
  if (!m_body) return;
  const bool want = ShouldBeInWorld();
  if (m_body->IsEnabled() == want) return;
  m_body->SetEnabled(want);  // contacts end here; their exits are queued
  if (want) {
    // A kinematic body coming back must not be driven from where it left, which would sweep it
    // through whatever lies between.
    m_jumpNext = true;
    m_body->SetAwake(true);
  }
  m_world->FlushIfIdle();
}

// Scales the shapes' summed mass data to m_mass. Two 1 x 1 boxes centred at x = 0 and x = 2 with
// m_mass 4 give total 2, centre x = 1 and inertia 4.33 about the origin; about the centre that is
// (4.33 - 2) * 4 / 2 = 4.67, and moved back to the origin 4.67 + 4 = 8.67.
void Rigidbody2D::ApplyMass() {
  if (!m_body || m_releasing || m_bodyType != RigidbodyType2D::Dynamic) return;
  // Shapes of density 1 give the centre of mass and the spread of inertia; the mass is ours.
  double total = 0, cx = 0, cy = 0, inertia = 0;  // inertia about the body origin
  for (b2Fixture* f = m_body->GetFixtureList(); f; f = f->GetNext()) {
    // Shapes without density add nothing; if no others exist, total stays 0 and the divisions
    // below are skipped.
    if (f->GetDensity() <= 0) continue;
    b2MassData md;
    f->GetMassData(&md);
    total += md.mass;
    cx += static_cast<double>(md.mass) * md.center.x;
    cy += static_cast<double>(md.mass) * md.center.y;
    inertia += md.I;
  }
  b2MassData data;
  data.mass = m_mass;
  data.center.SetZero();
  data.I = 0;  // no area: the body does not turn
  if (total > 0) {
    cx /= total;
    cy /= total;
    const double r2 = cx * cx + cy * cy;
    const double aboutCentre = (inertia - total * r2) * (m_mass / total);
    data.center.Set(static_cast<float>(cx), static_cast<float>(cy));
    const float aboutOrigin = static_cast<float>(aboutCentre + m_mass * r2);
    // Box2D subtracts mass * |centre|^2 again in float; keep the result positive.
    if (aboutCentre > 0 && aboutOrigin - m_mass * b2Dot(data.center, data.center) > 0)
      data.I = aboutOrigin;
  }
  // Box2D expects the inertia about the body origin and ignores it while rotation is fixed, so
  // m_freezeRotation needs no case here.
  m_body->SetMassData(&data);
}

// Needs an existing body. A drive sets only velocities and leaves the pose to the coming step;
// otherwise the body is placed at once.
void Rigidbody2D::TakeTransform(bool allowDrive) {
  const Transform* t = transform();
  const Vector3 p = t->position();
  const float angle = t->eulerZ() * Mathf::Deg2Rad;
  if (allowDrive && m_bodyType == RigidbodyType2D::Kinematic && !m_jumpNext) {
    const b2Vec2 cur = m_body->GetPosition();
    const b2Vec2 d(p.x - cur.x, p.y - cur.y);
    // Takes the shorter way round: from 350 to 10 degrees the difference of -340 becomes +20.
    const float da = std::remainder(angle - m_body->GetAngle(), 2 * b2_pi);
    if (d.Length() <= PhysicsWorld::kDriveMaxDistance &&
        std::fabs(da) <= PhysicsWorld::kDriveMaxAngle) {
      // During a running drive the Box2D velocity is the drive's own, so saving it again would
      // lose the body's real one.
      if (!m_driven) {
        m_savedVelocity = FromB2(m_body->GetLinearVelocity());
        m_savedAngular = m_body->GetAngularVelocity();
      }
      // With a step of 0.02 s the rate is 50, so a move of 0.1 m becomes 5 m/s and ends on the
      // target after one step.
      const float rate = 1.0f / Time::fixedDeltaTime();
      m_body->SetLinearVelocity(rate * d);
      m_body->SetAngularVelocity(rate * da);
      m_driven = true;
      Restamp();
      return;
    }
  }
  m_body->SetTransform(b2Vec2(p.x, p.y), angle);
  m_body->SetAwake(true);
  // SetTransform does not wake sleeping neighbours, which would otherwise stay hanging where this
  // body used to be.
  if (m_bodyType != RigidbodyType2D::Dynamic) m_world->WakeAround(m_body);
  Restamp();
}

// Needs an existing body. Without a parent, local and world values are the same and are written
// directly; z is kept, as physics has none.
void Rigidbody2D::WriteTransform() {
  const b2Vec2 p = m_body->GetPosition();
  const float degrees = m_body->GetAngle() * Mathf::Rad2Deg;
  Transform* t = transform();
  if (!t->parent()) {
    t->SetLocalPosition({p.x, p.y, t->localPosition().z});
    t->SetLocalEulerZ(degrees);
  } else {
    t->SetPosition({p.x, p.y, t->position().z});
    t->SetEulerZ(degrees);
  }
  // Our own write, not a move by code: the colliders' chains changed with it.
  Restamp();
  for (Collider2D* c : m_colliders)
    c->Restamp();
}

void Rigidbody2D::Restamp() {
  TakeStamp(m_stamp, transform());
}

void Rigidbody2D::Attach(Collider2D* c) {
  m_colliders.push_back(c);
}

// Only the list changes here; the Box2D fixtures are not touched.
void Rigidbody2D::Detach(Collider2D* c) {
  std::erase(m_colliders, c);
}

// --- Properties ----------------------------------------------------------------------------

namespace {
// Logs a failed condition and returns it, so a setter can leave its state unchanged on bad input.
bool Check(bool ok, const Component* c, const char* what) {
  if (!ok) Debug::LogError(std::string("PHYSICS: '") + c->gameObject()->name + "': " + what);
  return ok;
}
}  // namespace

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (type == m_bodyType) return;
  m_bodyType = type;
  if (!m_body) return;
  m_body->SetType(ToB2Type(type));  // contacts end and begin again at the next step
  // SetType recomputes the mass from the shapes' density, so m_mass has to be applied again.
  ApplyMass();
  m_body->SetAwake(true);
  m_world->FlushIfIdle();
}

// False also turns a static body into a dynamic one.
void Rigidbody2D::SetIsKinematic(bool kinematic) {
  SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

Vector2 Rigidbody2D::velocity() const {
  if (!m_body || m_driven) return m_savedVelocity;
  return FromB2(m_body->GetLinearVelocity());
}

// Without a body, or during a drive, the value goes to the saved member, so the drive keeps its
// course.
void Rigidbody2D::SetVelocity(Vector2 v) {
  if (!Check(Finite(v), this, "velocity must be finite")) return;
  if (!m_body || m_driven) {
    m_savedVelocity = v;
    return;
  }
  m_body->SetLinearVelocity(ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  if (!m_body || m_driven) return m_savedAngular * Mathf::Rad2Deg;
  return m_body->GetAngularVelocity() * Mathf::Rad2Deg;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!Check(Finite(degreesPerSecond), this, "angular velocity must be finite")) return;
  // Degrees stop at this interface; 180 degrees per second is stored as 3.14 radians per second.
  const float w = degreesPerSecond * Mathf::Deg2Rad;
  if (!m_body || m_driven) {
    m_savedAngular = w;
    return;
  }
  m_body->SetAngularVelocity(w);
}

void Rigidbody2D::SetMass(float kilograms) {
  if (!Check(Finite(kilograms) && kilograms > 0, this, "mass must be greater than 0")) return;
  if (kilograms == m_mass) return;
  m_mass = kilograms;
  ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!Check(Finite(scale), this, "gravity scale must be finite")) return;
  if (scale == m_gravityScale) return;
  m_gravityScale = scale;
  if (!m_body) return;
  m_body->SetGravityScale(scale);
  // A sleeping body is not integrated and would ignore the new gravity until something else woke
  // it.
  m_body->SetAwake(true);
}

void Rigidbody2D::SetDrag(float drag) {
  if (!Check(Finite(drag) && drag >= 0, this, "drag must be >= 0")) return;
  m_drag = drag;
  if (m_body) m_body->SetLinearDamping(drag);
}

void Rigidbody2D::SetAngularDrag(float drag) {
  if (!Check(Finite(drag) && drag >= 0, this, "angular drag must be >= 0")) return;
  m_angularDrag = drag;
  if (m_body) m_body->SetAngularDamping(drag);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  if (freeze == m_freezeRotation) return;
  m_freezeRotation = freeze;
  if (!m_body) return;
  m_body->SetFixedRotation(freeze);  // resets Box2D's mass data
  ApplyMass();
}

void Rigidbody2D::SetSleepingAllowed(bool allowed) {
  if (allowed == m_sleepingAllowed) return;
  m_sleepingAllowed = allowed;
  if (m_body) m_body->SetSleepingAllowed(allowed);
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode) {
  m_detection = mode;
  if (m_body) m_body->SetBullet(mode == CollisionDetectionMode2D::Continuous);
}

void Rigidbody2D::SetSimulated(bool simulated) {
  if (simulated == m_simulated) return;
  m_simulated = simulated;
  UpdateEnabled();
}

// Reads Box2D's pose, so a transform moved by code shows up only after the next TakeTransform.
Vector2 Rigidbody2D::position() const {
  return m_body ? FromB2(m_body->GetPosition()) : Vector2(transform()->position());
}

void Rigidbody2D::SetPosition(Vector2 position) {
  if (!Check(Finite(position), this, "position must be finite")) return;
  Transform* t = transform();
  if (!m_body) {
    t->SetPosition({position.x, position.y, t->position().z});
    return;
  }
  m_body->SetTransform(ToB2(position), m_body->GetAngle());
  m_body->SetAwake(true);
  t->SetPosition({position.x, position.y, t->position().z});
  // Must follow the transform write; otherwise the next sync would see this as a move by code.
  Restamp();
}

// Box2D does not wrap angles: after SetRotation(450) a body reads about 450, not 90.
float Rigidbody2D::rotation() const {
  return m_body ? m_body->GetAngle() * Mathf::Rad2Deg : transform()->eulerZ();
}

void Rigidbody2D::SetRotation(float degrees) {
  if (!Check(Finite(degrees), this, "rotation must be finite")) return;
  Transform* t = transform();
  if (!m_body) {
    t->SetEulerZ(degrees);
    return;
  }
  m_body->SetTransform(m_body->GetPosition(), degrees * Mathf::Deg2Rad);
  m_body->SetAwake(true);
  t->SetEulerZ(degrees);
  Restamp();
}

Vector2 Rigidbody2D::worldCenterOfMass() const {
  return m_body ? FromB2(m_body->GetWorldCenter()) : Vector2(transform()->position());
}

bool Rigidbody2D::IsAwake() const {
  return m_body && m_body->IsAwake();
}

void Rigidbody2D::WakeUp() {
  if (m_body) m_body->SetAwake(true);
}

// Without a dynamic body the force is dropped, not saved for later. An impulse of 6 on 2 kg adds 3
// m/s at once; the true argument wakes a sleeping body.
void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
  if (!Check(Finite(force), this, "force must be finite")) return;
  if (!m_body || m_bodyType != RigidbodyType2D::Dynamic) return;
  if (mode == ForceMode2D::Impulse)
    m_body->ApplyLinearImpulseToCenter(ToB2(force), true);
  else
    m_body->ApplyForceToCenter(ToB2(force), true);
}

// The turn comes from the offset to the centre of mass: force (0, 10) applied 0.5 m to its right
// gives a torque of 5, counter-clockwise.
void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode) {
  if (!Check(Finite(force) && Finite(position), this, "force must be finite")) return;
  if (!m_body || m_bodyType != RigidbodyType2D::Dynamic) return;
  if (mode == ForceMode2D::Impulse)
    m_body->ApplyLinearImpulse(ToB2(force), ToB2(position), true);
  else
    m_body->ApplyForce(ToB2(force), ToB2(position), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!Check(Finite(torque), this, "torque must be finite")) return;
  if (!m_body || m_bodyType != RigidbodyType2D::Dynamic) return;
  if (mode == ForceMode2D::Impulse)
    m_body->ApplyAngularImpulse(torque, true);
  else
    m_body->ApplyTorque(torque, true);
}

// Loaded values go straight into the members, past the setters, and reach Box2D when EnsureBody
// reads them.
void Rigidbody2D::Bind(Binder<Rigidbody2D>& b) {
  using namespace physics_binding;
  b.Custom("bodyType", Enum(&Rigidbody2D::m_bodyType, kBodyTypeNames));
  // Writes the same member as bodyType. The JSON is read once here, and the returned function only
  // copies the result into an instance.
  b.Custom("isKinematic", [](const Json& j, LoadContext& ctx) -> Applier<Rigidbody2D> {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    const RigidbodyType2D type =
        j.get<bool>() ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic;
    return [type](Rigidbody2D& rb, InstantiateContext&) { rb.m_bodyType = type; };
  });
  b.Custom("mass", Positive(&Rigidbody2D::m_mass));
  b.Custom("gravityScale", FloatIn(&Rigidbody2D::m_gravityScale, -INFINITY, INFINITY));
  b.Custom("drag", FloatIn(&Rigidbody2D::m_drag, 0, INFINITY));
  b.Custom("angularDrag", FloatIn(&Rigidbody2D::m_angularDrag, 0, INFINITY));
  b.Field("freezeRotation", &Rigidbody2D::m_freezeRotation);
  b.Field("sleepingAllowed", &Rigidbody2D::m_sleepingAllowed);
  b.Field("simulated", &Rigidbody2D::m_simulated);
  b.Custom("collisionDetectionMode", Enum(&Rigidbody2D::m_detection, kDetectionNames));
  b.Custom("enabled", Enabled<Rigidbody2D>());
}
REGISTER_COMPONENT(Rigidbody2D);
