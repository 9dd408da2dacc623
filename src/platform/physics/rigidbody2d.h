#pragma once
// Rigidbody2D: puts its object under the physics world's control.
//
// The body owns a Box2D body; the colliders on its object and on descendants without a body of
// their own become its shapes. Its pose and the object's transform are kept in step:
//   - before each physics step, a body whose object was moved by code since the last step takes
//     the object's world pose: a dynamic or static body jumps there; a kinematic body is driven
//     there during the step with the velocity that covers the move (so it pushes what it meets,
//     like a moving platform), except on its first step and for moves over 1 m or 45 degrees in
//     one step, which jump;
//   - after each step, dynamic bodies (and kinematic bodies moving by their own velocity) write
//     their pose back to the transform, as local values under the object's parent.
// The velocity a kinematic body is driven with is never visible to game code: `velocity` reads
// the value last set (zero unless set).
//
// Disabling the component, clearing `simulated` or deactivating the object takes the body and its
// colliders out of the world at once (exit notifications are delivered then); destroying it lets
// its colliders fall back to the next body above, or become static.
//
// Units: metres, kilograms, seconds; angles and angular velocities in degrees.

#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

class b2Body;
class PhysicsWorld;

enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class CollisionDetectionMode2D { Discrete = 0, Continuous = 1 };

class Rigidbody2D final : public Component {
 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;
  uint32_t Kinds() const override { return kKindBody; }

  RigidbodyType2D bodyType() const { return m_bodyType; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return m_bodyType == RigidbodyType2D::Kinematic; }
  /// True: kinematic; false: dynamic.
  void SetIsKinematic(bool kinematic);

  /// Metres per second.
  Vector2 velocity() const;
  void SetVelocity(Vector2 v);
  /// Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);

  /// Kilograms (> 0), as set; the colliders' shapes only place the centre of mass and spread
  /// the inertia.
  float mass() const { return m_mass; }
  void SetMass(float kilograms);
  float gravityScale() const { return m_gravityScale; }
  void SetGravityScale(float scale);
  /// Linear damping, 1/s (>= 0).
  float drag() const { return m_drag; }
  void SetDrag(float drag);
  /// Angular damping, 1/s (>= 0).
  float angularDrag() const { return m_angularDrag; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return m_freezeRotation; }
  /// Whether the body may fall asleep when it comes to rest (an asleep body reads a velocity of
  /// exactly 0). Bodies whose scripts watch for a slow but non-zero speed turn it off.
  bool sleepingAllowed() const { return m_sleepingAllowed; }
  void SetSleepingAllowed(bool allowed);
  void SetFreezeRotation(bool freeze);
  /// Continuous: swept against other moving bodies too (fast projectiles).
  CollisionDetectionMode2D collisionDetectionMode() const { return m_detection; }
  void SetCollisionDetectionMode(CollisionDetectionMode2D mode);
  /// False: the body and its colliders leave the world (no contacts, not found by queries).
  bool simulated() const { return m_simulated; }
  void SetSimulated(bool simulated);

  /// The body's world position, metres. Setting it moves the body and its object at once.
  Vector2 position() const;
  void SetPosition(Vector2 position);
  /// The body's world rotation, degrees. Setting it turns the body and its object at once.
  float rotation() const;
  void SetRotation(float degrees);
  /// The centre of mass in world space, metres.
  Vector2 worldCenterOfMass() const;
  bool IsAwake() const;
  void WakeUp();

  /// Force mode: newtons, acting over the next physics step at the centre of mass.
  /// Impulse mode: newton seconds, changing the velocity at once.
  void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
  /// The same at a world point, which also turns the body.
  void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode = ForceMode2D::Force);
  /// Force mode: newton metres over the next step. Impulse mode: newton metre seconds at once.
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  /// The colliders whose shapes this body carries, in attachment order.
  const std::vector<Collider2D*>& attachedColliders() const { return m_colliders; }

  static void Bind(Binder<Rigidbody2D>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  friend class Joint2D;
  friend class PointEffector2D;

  /// Creates the Box2D body on first need (a collider may ask before this component's own
  /// OnEnable when it comes first on the object).
  b2Body* EnsureBody();
  bool ShouldBeInWorld() const;
  void UpdateEnabled();
  /// Sets the Box2D mass data from `m_mass` and the shapes.
  void ApplyMass();
  /// Moves the body to the object's world pose; kinematic bodies may be driven instead.
  void TakeTransform(bool allowDrive);
  /// Writes the body's pose to the transform (after a step).
  void WriteTransform();
  void Restamp();
  void Attach(Collider2D* c);
  void Detach(Collider2D* c);

  RigidbodyType2D m_bodyType = RigidbodyType2D::Dynamic;
  float m_mass = 1;
  float m_gravityScale = 1;
  float m_drag = 0;
  float m_angularDrag = 0.05f;
  bool m_freezeRotation = false;
  bool m_sleepingAllowed = true;
  bool m_simulated = true;
  CollisionDetectionMode2D m_detection = CollisionDetectionMode2D::Discrete;

  PhysicsWorld* m_world = nullptr;
  b2Body* m_body = nullptr;
  std::vector<Collider2D*> m_colliders;
  int m_index = -1;  // slot in the world's body list
  // Transform chain (object to root) with change counters when last synced.
  std::vector<std::pair<const Transform*, uint32_t>> m_stamp;
  bool m_jumpNext = true;   // first sync after (re)entering the world jumps
  bool m_driven = false;    // driven towards its transform during the current step
  bool m_wasAwake = false;  // awake when the current step began
  // The body's own velocity (m/s, rad/s) while it is driven, and the one it starts with when set
  // before the Box2D body exists.
  Vector2 m_savedVelocity;
  float m_savedAngular = 0;
  bool m_releasing = false;
};
