/*
 * Connects the Rigidbody2D on the joint's object to another body, or to the world's ground body,
 * through a Box2D joint. Enabling only registers the component and marks it pending; TryCreate
 * later resolves both bodies and their anchors, and the derived Create builds the actual joint.
 * The hinge and fixed setters store a valid value and call Push, which copies the settings to the
 * live joint if there is one; otherwise Create picks them up. Disabling or destruction removes the
 * Box2D joint before unregistering the component.
 */
#include "platform/physics/joint2d.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_binding.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody2d.h"

namespace {
// Returns its condition so a setter can test and bail out in one statement, leaving the old value
// in place.
bool Check(bool ok, const Component* c, const char* what) {
  if (!ok) Debug::LogError(std::string("PHYSICS: '") + c->gameObject()->name + "': " + what);
  return ok;
}
}  // namespace

Joint2D::~Joint2D() {
  DestroyJoint();
  if (m_index >= 0) m_world->RemoveJoint(this);
}

void Joint2D::OnEnable() {
  m_world = &PhysicsWorld::Get();
  if (m_index < 0) m_world->AddJoint(this);
  // Creation is deferred, so neither body has to exist yet. Clearing m_broken gives a re-enabled
  // joint a fresh start.
  m_pending = true;
  m_broken = false;
}

void Joint2D::OnDisable() {
  DestroyJoint();
  m_pending = false;
  if (m_index >= 0) m_world->RemoveJoint(this);
}

// Does nothing without a live joint, so OnDisable and the destructor can both call it. A non-null
// m_joint implies that m_world is set.
void Joint2D::DestroyJoint() {
  if (!m_joint) return;
  m_world->world().DestroyJoint(m_joint);
  m_joint = nullptr;
}

Rigidbody2D* Joint2D::attachedRigidbody() const {
  return GetComponent<Rigidbody2D>();
}

void Joint2D::SetConnectedBody(Rigidbody2D* body) {
  m_connectedBody = body;
  // Remembered separately because a null reference is ambiguous: it can mean "join to the ground"
  // or "the other body is gone".
  m_wantsConnectedBody = body != nullptr;
}

void Joint2D::TryCreate() {
  // Cleared before any check, so each pending mark allows one attempt; the early returns below do
  // not schedule another.
  m_pending = false;
  Rigidbody2D* own = attachedRigidbody();
  if (!own) {
    // m_reported keeps repeated attempts from logging the same error again. The self-connection
    // case below shares the flag.
    if (!m_reported)
      Debug::LogError("PHYSICS: the joint on '" + gameObject()->name +
                      "' needs a Rigidbody2D on its object");
    m_reported = true;
    return;
  }
  Rigidbody2D* other = m_connectedBody.get();
  if (m_wantsConnectedBody && !other) {
    m_broken = true;  // the body it joined is gone
    return;
  }
  // A null other means the ground and cannot match, since own is non-null here.
  if (other == own) {
    if (!m_reported)
      Debug::LogError("PHYSICS: the joint on '" + gameObject()->name +
                      "' is connected to its own body");
    m_reported = true;
    return;
  }
  b2Body* a = own->EnsureBody();
  b2Body* b = other ? other->EnsureBody() : m_world->ground();
  if (!a || !b) return;
  const Vector2 worldAnchor = transform()->TransformPoint(m_anchor);
  Vector2 worldConnected;
  // Automatic mode joins the bodies where they stand: both anchors are one world point, also
  // stored in the other body's object space. With that object at (3, 0), unrotated and unscaled,
  // and the anchor at (1, 0), it stores (-2, 0). Otherwise the stored anchor is used, and the
  // solver pulls the two points together if they differ. For the ground, the connected anchor is
  // in world space.
  if (m_autoConfigure) {
    worldConnected = worldAnchor;
    m_connectedAnchor =
        other ? Vector2(other->transform()->InverseTransformPoint(worldAnchor)) : worldAnchor;
  } else {
    worldConnected =
        other ? Vector2(other->transform()->TransformPoint(m_connectedAnchor)) : m_connectedAnchor;
  }
  m_joint = Create(a, b, worldAnchor, worldConnected);
}

void Joint2D::Bind(Binder<Joint2D>& b) {
  using namespace physics_binding;
  b.Custom("connectedBody", [](const Json& j, LoadContext& ctx) -> Applier<Joint2D> {
    Applier<Ref<Rigidbody2D>> inner = FieldCodec<Ref<Rigidbody2D>>::Parse(j, ctx);
    // Taken from the data rather than the resolved reference, so a named body that ends up missing
    // makes TryCreate mark the joint broken instead of attaching it to the ground.
    const bool wants = !j.is_null();
    return [inner, wants](Joint2D& joint, InstantiateContext& ic) {
      inner(joint.m_connectedBody, ic);
      joint.m_wantsConnectedBody = wants;
    };
  });
  b.Custom("anchor", WorldPosition(&Joint2D::m_anchor));
  b.Custom("connectedAnchor", WorldPosition(&Joint2D::m_connectedAnchor));
  b.Field("autoConfigureConnectedAnchor", &Joint2D::m_autoConfigure);
  b.Field("enableCollision", &Joint2D::m_enableCollision);
  b.Custom("enabled", Enabled<Joint2D>());
}

// --- HingeJoint2D --------------------------------------------------------------------------

b2Joint* HingeJoint2D::Create(b2Body* a, b2Body* b, Vector2 worldAnchor, Vector2 worldConnected) {
  b2RevoluteJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(ToB2(worldAnchor));
  def.localAnchorB = b->GetLocalPoint(ToB2(worldConnected));
  // Makes the pose at creation the zero angle for the limits and jointAngle. With a at 10 and b at
  // 40 degrees the reference is 30, so turning b to 55 reads as 15.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.enableLimit = m_useLimits;
  def.lowerAngle = m_limits.min * Mathf::Deg2Rad;
  def.upperAngle = m_limits.max * Mathf::Deg2Rad;
  def.enableMotor = m_useMotor;
  def.motorSpeed = m_motor.motorSpeed * Mathf::Deg2Rad;
  def.maxMotorTorque = m_motor.maxMotorTorque;
  def.collideConnected = enableCollision();
  // Cast to the base before conversion to an integer, so a reader can cast back to Joint2D
  // whatever the derived type is.
  def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint2D*>(this));
  return world()->world().CreateJoint(&def);
}

// Sends every setting each time, so one function serves all the setters. Without a live joint the
// stored values wait for Create.
void HingeJoint2D::Push() {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  if (!j) return;
  j->EnableLimit(m_useLimits);
  j->SetLimits(m_limits.min * Mathf::Deg2Rad, m_limits.max * Mathf::Deg2Rad);
  j->EnableMotor(m_useMotor);
  j->SetMotorSpeed(m_motor.motorSpeed * Mathf::Deg2Rad);
  j->SetMaxMotorTorque(m_motor.maxMotorTorque);
}

void HingeJoint2D::SetUseLimits(bool on) {
  m_useLimits = on;
  Push();
}

void HingeJoint2D::SetLimits(JointAngleLimits2D limits) {
  // Equal limits are allowed and hold the hinge at a single angle.
  if (!Check(std::isfinite(limits.min) && std::isfinite(limits.max) && limits.min <= limits.max,
             this, "hinge limits need min <= max"))
    return;
  m_limits = limits;
  Push();
}

void HingeJoint2D::SetUseMotor(bool on) {
  m_useMotor = on;
  Push();
}

void HingeJoint2D::SetMotor(JointMotor2D motor) {
  // The torque is a cap and so cannot be negative, while the sign of the speed selects the
  // direction.
  if (!Check(std::isfinite(motor.motorSpeed) && std::isfinite(motor.maxMotorTorque) &&
                 motor.maxMotorTorque >= 0,
             this, "hinge motor needs a finite speed and a torque >= 0"))
    return;
  m_motor = motor;
  Push();
}

float HingeJoint2D::jointAngle() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  // A result of 0 can also mean that there is no live joint.
  return j ? j->GetJointAngle() * Mathf::Rad2Deg : 0.0f;
}

void HingeJoint2D::Bind(Binder<HingeJoint2D>& b) {
  using namespace physics_binding;
  b.Inherit<Joint2D>();
  b.Field("useLimits", &HingeJoint2D::m_useLimits);
  b.Custom("limits", Checked<HingeJoint2D, JointAngleLimits2D>(
                         &HingeJoint2D::m_limits, [](const JointAngleLimits2D& l) -> std::string {
                           if (!std::isfinite(l.min) || !std::isfinite(l.max))
                             return "expected finite angles";
                           return l.min <= l.max ? "" : "expected min <= max";
                         }));
  b.Field("useMotor", &HingeJoint2D::m_useMotor);
  b.Custom("motor", Checked<HingeJoint2D, JointMotor2D>(
                        &HingeJoint2D::m_motor, [](const JointMotor2D& m) -> std::string {
                          if (!std::isfinite(m.motorSpeed) || !std::isfinite(m.maxMotorTorque))
                            return "expected finite numbers";
                          return m.maxMotorTorque >= 0 ? "" : "expected maxMotorTorque >= 0";
                        }));
}
REGISTER_COMPONENT(HingeJoint2D);

// --- FixedJoint2D --------------------------------------------------------------------------

namespace {
// Turns a frequency and damping ratio into Box2D's spring constants, which depend on the two
// bodies' inertia. For a combined inertia of 2, 1 Hz and ratio 0.5, the stiffness is 2 * (2 pi)^2,
// about 79, and the damping about 12.6.
void Springs(float frequency, float ratio, const b2Body* a, const b2Body* b, float& stiffness,
             float& damping) {
  // Assigned first because Push passes uninitialised variables, and frequency 0 leaves both at
  // this value.
  stiffness = damping = 0;  // rigid
  if (frequency > 0) b2AngularStiffness(stiffness, damping, frequency, ratio, a, b);
}
}  // namespace

b2Joint* FixedJoint2D::Create(b2Body* a, b2Body* b, Vector2 worldAnchor, Vector2 worldConnected) {
  b2WeldJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(ToB2(worldAnchor));
  def.localAnchorB = b->GetLocalPoint(ToB2(worldConnected));
  // The weld holds the relative angle the bodies have at this moment, not zero.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  Springs(m_frequency, m_dampingRatio, a, b, def.stiffness, def.damping);
  def.collideConnected = enableCollision();
  def.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint2D*>(this));
  return world()->world().CreateJoint(&def);
}

void FixedJoint2D::Push() {
  auto* j = static_cast<b2WeldJoint*>(joint());
  if (!j) return;
  float stiffness, damping;
  // Recomputed from the live joint's own bodies, so inertia changes since creation are taken into
  // account here.
  Springs(m_frequency, m_dampingRatio, j->GetBodyA(), j->GetBodyB(), stiffness, damping);
  j->SetStiffness(stiffness);
  j->SetDamping(damping);
}

// Going between 0 and a positive value switches the live weld between rigid and springy without
// recreating it.
void FixedJoint2D::SetFrequency(float hertz) {
  if (!Check(std::isfinite(hertz) && hertz >= 0, this, "frequency must be >= 0")) return;
  m_frequency = hertz;
  Push();
}

// Has no effect while the frequency is 0, because Springs then ignores the ratio.
void FixedJoint2D::SetDampingRatio(float ratio) {
  if (!Check(std::isfinite(ratio) && ratio >= 0 && ratio <= 1, this, "damping ratio must be 0..1"))
    return;
  m_dampingRatio = ratio;
  Push();
}

void FixedJoint2D::Bind(Binder<FixedJoint2D>& b) {
  using namespace physics_binding;
  b.Inherit<Joint2D>();
  b.Custom("frequency", FloatIn(&FixedJoint2D::m_frequency, 0, INFINITY));
  b.Custom("dampingRatio", FloatIn(&FixedJoint2D::m_dampingRatio, 0, 1));
}
REGISTER_COMPONENT(FixedJoint2D);
