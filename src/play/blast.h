#pragma once
// Blasts: what happens when a grenade, an arrow box, a bomb or the rocket explodes.
//
// A blast runs synchronously, inside the frame in which its source detonates. It finds the
// colliders in its circle, keeps the bodies it can see (five rays per collider, compared by
// object name), and applies the tag rules to each reached body in the order found. A thrown
// grenade reached by a grenade blast explodes inside it (depth first); bombs and arrow boxes are
// only activated and explode later on their own timers. Objects destroyed by a blast stay in the
// world until the end of the frame, and the game scene has every query see them, so a nested
// blast of the same frame still reaches them.
//
// Units: world units (metres), seconds of game time.

#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

class GrenadeScripts;
class Rigidbody2D;

/// A prop a blast sets off later (a bomb, an arrow box). The blast looks it up on the reached
/// body's object; an object without one is skipped.
class BlastExplosive {
 public:
  BlastExplosive();
  BlastExplosive(const BlastExplosive&);
  BlastExplosive& operator=(const BlastExplosive&) = default;
  virtual ~BlastExplosive();
  /// True once its own blast started (it is not set off again).
  virtual bool IsExploded() const = 0;
  /// True when some explosive that still exists has started its blast.
  static bool AnyExploded();
  /// Arms its timer (a bomb: 0.2 s; an arrow box: it flies, then 1.5 s).
  virtual void ActivateByBlast() = 0;
};

/// A lever a blast flips (its door opens). Looked up like BlastExplosive.
class BlastLever {
 public:
  virtual ~BlastLever() = default;
  virtual bool IsActivated() const = 0;
  virtual void ActivedDoor() = 0;
};

namespace Blast {
/// Tag strengths of the pushed props: impulse d * k * (1 - |d| / R).
inline constexpr float kDrumStrength = 100;
inline constexpr float kWheelStrength = 150;
inline constexpr float kWoodStrength = 200;
/// Points of an enemy killed by a blast, and of a bonus box.
inline constexpr int kEnemyPoints = 1000;
inline constexpr int kBonusPoints = 2000;
/// The physics layers whose contacts the first grenade blast of a run switches off.
inline constexpr int kHeldLayer = 13;
inline constexpr int kHolderLayer = 14;

/// The push a body at offset `d` from the centre of a blast of radius `radius` gets:
/// d * k * (1 - |d| / R). Zero at the centre and at R, strongest at R / 2; beyond R it points
/// back to the centre.
Vector2 TagImpulse(Vector2 d, float k, float radius);

/// The bodies a blast at `centre` reaches, added to `effecteds` (each once, in the order found):
/// for each collider in the circle on the layers of `mask`, its own body and the body on the
/// object directly above it, when one of five rays (four bound corners, then its object's
/// position) first hits an object of the same name as the collider's, or with `magnet`, an
/// object tagged "Magnet".
void Reach(Vector2 centre, float radius, LayerMask mask, bool magnet,
           std::vector<Ref<Rigidbody2D>>& effecteds);

/// A grenade's blast at its position: sound, the 13/14 layer rule, the effect at the centre, its
/// own collider off, then the reached bodies and their reactions (nested grenade blasts run
/// here). The caller then starts the grenade's destruction sequence.
void Grenade(GrenadeScripts& grenade);

/// An arrow box's blast: sound, the `_effectArrow[1]` effect at the centre, the reached bodies
/// (through magnets when `magnet`) and their reactions. The caller has already set its
/// `exploded` flag and switched off its collider, and starts its destruction sequence after.
void Arrow(Vector2 centre, float radius, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
           bool magnet = true);
/// A bomb's blast: as Arrow, with the `_effectBomb` effect.
void Bomb(Vector2 centre, float radius, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
          bool magnet = true);

/// The rocket's reduced blast: sound, `_effectMissile` at the centre, then every body on the
/// object directly above a collider in the circle is killed as an enemy (no sight test, no tag
/// rules); `addScore(object, 1000)` pays each (the rocket's popup). The thrower's kills are then
/// set to its remaining count. The caller switches off the rocket's collider first, and shakes
/// the camera and declares the win after. A reached body without an enemy script is left alone.
void Missile(Vector2 centre, float circle, LayerMask mask, std::vector<Ref<Rigidbody2D>>& effecteds,
             const std::function<void(GameObject*, int)>& addScore);
}  // namespace Blast

/// A plain radial explosive: pushes every body whose own collider is in its circle by 15 x its
/// offset from the centre (no tags, no sight test), then shows its `_explosionBomb` object.
class Explosion : public Component {
 public:
  static inline Explosion* instance = nullptr;
  /// World units.
  float radius = 5;
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  Ref<GameObject> _explosionBomb;
  /// Armed: set by the first ActivateBomb.
  bool abc = false;

  static void Bind(Binder<Explosion>& b);

  /// Detonates 1 s (game time) from now, once.
  void ActivateBomb();
  void Detonate();

  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};
