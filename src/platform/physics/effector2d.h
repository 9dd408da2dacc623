#pragma once
// PointEffector2D: pushes away from (or pulls towards) a point the bodies inside the trigger
// colliders of its own object.
//
// Before each physics step, every collider of another dynamic body that overlapped one of the
// object's trigger colliders at the last step gets the force, once per collider: a body with two
// colliders inside gets it twice. Positive magnitudes repel, negative ones attract.
//   magnitude = forceMagnitude + a uniform random value in [-forceVariation, forceVariation]
//   d         = distance from the source to the target point x distanceScale
//   Constant: magnitude; InverseLinear: magnitude / d; InverseSquared: magnitude / d^2
// The source is the effector collider's position (its object's point at the collider offset) or
// the effector's body's centre of mass; the target is the other body's centre of mass (no turn)
// or the other collider's position (the force then also turns the body). `drag` and
// `angularDrag` (1/s) slow the bodies inside like extra damping. Forces are in newtons.

#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

class PhysicsWorld;

enum class EffectorForceMode2D { Constant = 0, InverseLinear = 1, InverseSquared = 2 };
enum class EffectorSelection2D { Rigidbody = 0, Collider = 1 };

/// The values are read at every step, so game code may change them at any time (a non-finite
/// value, a negative variation or drag, or a distance scale <= 0 makes the effector skip that
/// part).
class PointEffector2D : public Component {
 public:
  ~PointEffector2D() override;

  /// Newtons; negative attracts.
  float forceMagnitude = 0;
  /// Newtons (>= 0): the random spread around forceMagnitude.
  float forceVariation = 0;
  /// Scales the source-target distance of the inverse modes (> 0).
  float distanceScale = 1;
  EffectorForceMode2D forceMode = EffectorForceMode2D::Constant;
  EffectorSelection2D forceSource = EffectorSelection2D::Collider;
  EffectorSelection2D forceTarget = EffectorSelection2D::Rigidbody;
  /// 1/s (>= 0).
  float drag = 0;
  /// 1/s (>= 0).
  float angularDrag = 0;

  static void Bind(Binder<PointEffector2D>& b);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void Apply();

  PhysicsWorld* m_world = nullptr;
  int m_index = -1;
  std::vector<const Collider2D*> m_seen;
};
