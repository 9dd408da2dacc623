#pragma once
// Enemies: the figures a level is won by eliminating.
//
// An enemy is a small ragdoll: a root object (removed whole by the ground sensor), under it the
// "Body" object (tag "Eliminate") with the enemy's body, a collider and EliminateScript, and under
// that child 0 (the figure's renderer), child 1 "Head" and further parts with colliders, jointed
// to the body. A blast destroys the "Body" object.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"

class Collider2D;
class Rigidbody2D;
class SkeletonAnimation;

/// The enemy sprite sets, one entry per enemy kind (IdEnemy). One record in the game scene.
class BodyEnemy : public Component {
 public:
  static inline BodyEnemy* instance = nullptr;
  /// The normal figure per kind.
  std::vector<const Sprite*> _spriteBody;
  /// The frightened figure per kind.
  std::vector<const Sprite*> _spriteBodyFear;

  static void Bind(Binder<BodyEnemy>& b) {
    b.Field("_spriteBody", &BodyEnemy::_spriteBody);
    b.Field("_spriteBodyFear", &BodyEnemy::_spriteBodyFear);
  }
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

/// Scene helpers the enemy uses to collect its parts.
namespace UniGOFunc {
/// Every object below `obj` (not `obj` itself), breadth first: the direct children in child
/// order, then their children in the same order, and so on.
std::vector<GameObject*> getAllChildren(GameObject* obj);
/// For each object of `list` in order, its 2D colliders in component order; with `enable` only
/// the enabled ones.
std::vector<Collider2D*> getAllCollider2D(const std::vector<GameObject*>& list, bool enable);
}  // namespace UniGOFunc

/// On an enemy's "Body" object (tag "Eliminate"; child 1 is its "Head").
class EliminateScript : public Component {
 public:
  /// Enemy kind: index into PlayHud::_effectEnemyDie and BodyEnemy::_spriteBodyFear.
  int IdEnemy = 0;
  /// Plays "idle" or "start_die" on track 0; when not set, the first one below the body.
  Ref<SkeletonAnimation> skeletonAnimation;
  /// Killed: set once, by the blast (or fall) that counted this enemy.
  bool isForce = false;
  /// Radius of the danger watch, world units.
  float radius = 3;
  /// Layers the danger watch looks at.
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  Ref<Rigidbody2D> myBody;
  /// Every object below the body object, breadth first (taken when it wakes).
  std::vector<Ref<GameObject>> childs;
  /// Every collider on `childs`, enabled or not.
  std::vector<Ref<Collider2D>> colliders;
  /// A grenade hit it directly as its first contact (the bonus is paid once).
  bool isHead = false;
  /// The idle animation is the current one.
  bool _isIdle = false;

  static void Bind(Binder<EliminateScript>& b);

  /// The danger watch: frightened while the first body in its circle is a live explosive (a
  /// thrown grenade, an exploded arrow box or bomb). Only the first body-carrying collider of the
  /// query decides. A display only: it never kills.
  void CheckEmilinateExplosion();
  /// Shows the frightened sprite of this kind on child 0's renderer.
  void ChangeSprite();
  /// Makes the physics ignore contacts between every pair whose objects are both active.
  static void ignoreAllCollider(const std::vector<Collider2D*>& colliders);
  /// The objects of `list`, in order, that carry a component of type T.
  template <class T>
  static std::vector<GameObject*> getAllTransformOfComponent(const std::vector<GameObject*>& list) {
    std::vector<GameObject*> out;
    for (GameObject* o : list)
      if (o && o->GetComponent<T>()) out.push_back(o);
    return out;
  }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void Play(bool idle);
};
