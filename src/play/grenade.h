#pragma once
// Grenades and the registry of everything thrown or set off in a level attempt.
//
// A grenade is made in the thrower's hand as a still, non-colliding body; the thrower releases it
// with an impulse; then physics flies it. It detonates 0.6 s (game time) after it comes to rest,
// or at once when another blast reaches it. Its contact rules: it stops dead on bombs and arrow
// boxes, pays a direct-hit bonus when its first contact is an enemy, is lost in boundary
// triggers (tag "Collider") and switches off a magnet it flies into.

#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "play/attacks.h"

class Rigidbody2D;
class Collider2D;
class ExplosionBomb;
class ExplosionArrow;

class GrenadeScripts final : public Component {
 public:
  /// Index of this kind's explosion effect in PlayHud::_effectGrenade.
  int ID = 0;
  /// Blast radius, world units.
  float radius = 3;
  /// Layers the blast query looks at.
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  Ref<Rigidbody2D> myBody;
  Ref<Collider2D> myCollider;
  /// The throw has started (set by the thrower's Shooting).
  bool shoot = false;
  /// The grenade has left the hand.
  bool isShoot = false;
  /// The rest rule has scheduled the detonation.
  bool abc = false;
  /// The grenade has touched something (or entered a trigger) since it was made.
  bool isCollision = false;
  /// The bodies its blast reaches, each once, in the order found.
  std::vector<Ref<Rigidbody2D>> effecteds;
  Ref<GameObject> _cam;
  float shakeAmount = 0.05f;
  /// Seconds.
  float shakeDuration = 0.8f;

  GrenadeScripts();
  GrenadeScripts(const GrenadeScripts&) = delete;
  GrenadeScripts& operator=(const GrenadeScripts&) = delete;
  ~GrenadeScripts() override;

  static void Bind(Binder<GrenadeScripts>& b);
  /// True when some grenade that still exists has left the hand (isShoot).
  static bool AnyThrown();

  /// Detonates now if the throw has started; otherwise nothing (a blast reaching a grenade still
  /// in the hand leaves it alone).
  void kichhoat();
  /// The blast.
  void noboom();
  /// Adds points to the score counter (`item` is where they were earned; unused).
  void addScore(GameObject* item, int score);
  /// Starts the destruction sequence for `item` (this grenade's object, or a magnet).
  void destroy(GameObject* item);

  /// True once the blast ran (a grenade explodes once).
  bool exploded() const { return m_exploded; }

  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnTriggerEnter2D(Collider2D* other) override;

 private:
  Coroutine _destroy(Ref<GameObject> item);
  Coroutine MagnetShutDown(Ref<GameObject> magnet);

  bool m_exploded = false;
};

class GrenadeController : public Component {
 public:
  static inline GrenadeController* instance = nullptr;
  /// The level definition of the attempt, published by the game scene at level load.
  static inline const Attacks* attacks = nullptr;

  /// Released grenades become children of this transform.
  Transform* _parent = nullptr;
  std::vector<Ref<GrenadeScripts>> grenades;
  std::vector<Ref<ExplosionBomb>> bombList;
  std::vector<Ref<ExplosionArrow>> arrowList;

  /// Spawns the level layout (replacing any object tagged "Topographic").
  void SetUp();
  /// Removes the magnet 3.5 s (game time) from now, if there is one.
  void destroyMagnet();
  /// The magnet booster: a magnet on the head of a random enemy.
  void Creator();
  /// The rocket booster.
  void Fly();
  /// Destroys every registered grenade and empties the list.
  void DestroyGrenade();

  /// Removes `g` from `grenades` (null entries go too).
  void Unregister(GrenadeScripts* g);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Coroutine DestroyLater(Ref<GameObject> magnet);
};
