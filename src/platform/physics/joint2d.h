#pragma once
// Joints: tie the Rigidbody2D on their own object to `connectedBody` (or, with none, to a point
// of the world). Ragdolls are separate bodies joined this way.
//
// A joint is made at the first physics step after it is enabled, from the poses of that moment:
// `anchor` is a point in the joint object's local space; `connectedAnchor` a point in the
// connected body object's local space (the world with no connected body). With
// `autoConfigureConnectedAnchor` (the default) the connected anchor is taken where `anchor` is
// at that moment, so the parts stay as they were placed. The bodies' relative rotation of that
// moment is the rest angle.
//
// Disabling the joint removes it; enabling it again makes a new one. When either body is
// destroyed the joint breaks and stays broken. `enableCollision` lets the two bodies collide.

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

class b2Joint;
class b2Body;
class PhysicsWorld;

/// Angle limits of a hinge, degrees, relative to the rest angle.
struct JointAngleLimits2D {
  float min = 0;
  float max = 359;
  static void Bind(Binder<JointAngleLimits2D>& b) {
    b.Field("min", &JointAngleLimits2D::min);
    b.Field("max", &JointAngleLimits2D::max);
  }
};

/// A hinge motor: target speed in degrees per second, torque cap in newton metres.
struct JointMotor2D {
  float motorSpeed = 0;
  float maxMotorTorque = 10000;
  static void Bind(Binder<JointMotor2D>& b) {
    b.Field("motorSpeed", &JointMotor2D::motorSpeed);
    b.Field("maxMotorTorque", &JointMotor2D::maxMotorTorque);
  }
};

class Joint2D : public Component {
 public:
  ~Joint2D() override;

  Rigidbody2D* connectedBody() const { return m_connectedBody.get(); }
  /// Takes effect when the joint is next made (re-enable it to remake it now).
  void SetConnectedBody(Rigidbody2D* body);
  Vector2 anchor() const { return m_anchor; }
  void SetAnchor(Vector2 anchor) { m_anchor = anchor; }
  Vector2 connectedAnchor() const { return m_connectedAnchor; }
  void SetConnectedAnchor(Vector2 anchor) { m_connectedAnchor = anchor; }
  bool autoConfigureConnectedAnchor() const { return m_autoConfigure; }
  void SetAutoConfigureConnectedAnchor(bool on) { m_autoConfigure = on; }
  bool enableCollision() const { return m_enableCollision; }
  void SetEnableCollision(bool on) { m_enableCollision = on; }
  /// The Rigidbody2D on the joint's own object.
  Rigidbody2D* attachedRigidbody() const;
  /// True while the joint acts in the world.
  bool isActive() const { return m_joint != nullptr; }
  /// True once a body it joined was destroyed.
  bool isBroken() const { return m_broken; }

  static void Bind(Binder<Joint2D>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// Makes the Box2D joint between the two bodies (world anchors given).
  virtual b2Joint* Create(b2Body* a, b2Body* b, Vector2 worldAnchor, Vector2 worldConnected) = 0;
  PhysicsWorld* world() const { return m_world; }
  b2Joint* joint() const { return m_joint; }

 private:
  friend class PhysicsWorld;
  /// Makes the joint if it is pending and both bodies exist; called before a step.
  void TryCreate();
  void DestroyJoint();

  Ref<Rigidbody2D> m_connectedBody;
  bool m_wantsConnectedBody = false;
  Vector2 m_anchor;
  Vector2 m_connectedAnchor;
  bool m_autoConfigure = true;
  bool m_enableCollision = false;

  PhysicsWorld* m_world = nullptr;
  b2Joint* m_joint = nullptr;
  int m_index = -1;
  bool m_pending = false;
  bool m_broken = false;
  bool m_reported = false;
};

/// Lets the two bodies turn about the anchor.
class HingeJoint2D : public Joint2D {
 public:
  bool useLimits() const { return m_useLimits; }
  void SetUseLimits(bool on);
  JointAngleLimits2D limits() const { return m_limits; }
  /// min <= max, degrees.
  void SetLimits(JointAngleLimits2D limits);
  bool useMotor() const { return m_useMotor; }
  void SetUseMotor(bool on);
  JointMotor2D motor() const { return m_motor; }
  void SetMotor(JointMotor2D motor);
  /// The current angle of the connected body relative to this one, from the rest angle, degrees.
  float jointAngle() const;

  static void Bind(Binder<HingeJoint2D>& b);

 protected:
  b2Joint* Create(b2Body* a, b2Body* b, Vector2 worldAnchor, Vector2 worldConnected) override;

 private:
  void Push();
  bool m_useLimits = false;
  JointAngleLimits2D m_limits;
  bool m_useMotor = false;
  JointMotor2D m_motor;
};

/// Holds the two bodies in their relative pose; rigid with frequency 0, springy above.
class FixedJoint2D : public Joint2D {
 public:
  /// Hertz (>= 0); 0 is rigid.
  float frequency() const { return m_frequency; }
  void SetFrequency(float hertz);
  /// 0..1.
  float dampingRatio() const { return m_dampingRatio; }
  void SetDampingRatio(float ratio);

  static void Bind(Binder<FixedJoint2D>& b);

 protected:
  b2Joint* Create(b2Body* a, b2Body* b, Vector2 worldAnchor, Vector2 worldConnected) override;

 private:
  void Push();
  float m_frequency = 0;
  float m_dampingRatio = 0;
};
