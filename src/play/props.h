#pragma once
// Explosive props: the arrow box (flies along its own up direction when a blast reaches it and
// explodes 1.5 s later), the bomb (explodes 0.2 s after a blast reaches it) and the rocket of the
// rocket booster (flies in from the upper left to the origin in 1 s and blows up there, winning
// the level). Their blasts are in play/blast.h. Times are game seconds, lengths world units.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "play/blast.h"

class Rigidbody2D;
class Collider2D;

class ExplosionArrow : public Component, public BlastExplosive {
 public:
  float radius = 5;
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  std::vector<Ref<Rigidbody2D>> effecteds;
  Ref<Rigidbody2D> myBody;
  Ref<Collider2D> myCollider;
  /// Seconds from activation to detonation.
  float time = 1.5f;
  /// Set at activation: a box already flying counts as gone off.
  bool exploded = false;
  Ref<GameObject> _cam;
  float shakeAmount = 0.05f;
  float shakeDuration = 0.8f;

  static void Bind(Binder<ExplosionArrow>& b);

  bool Exploded() const { return exploded; }
  void ActivateArrow();
  void Fly();
  void Detonate();
  void addScore(GameObject* item, int score);
  void destroy(GameObject* item);

  bool IsExploded() const override { return exploded; }
  void ActivateByBlast() override { ActivateArrow(); }

  void Awake() override;

 private:
  Coroutine _destroy(Ref<GameObject> item);
  bool m_detonated = false;
};

class ExplosionBomb : public Component, public BlastExplosive {
 public:
  float radius = 3;
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  std::vector<Ref<Rigidbody2D>> effecteds;
  Ref<Collider2D> myCollider;
  bool exploded = false;
  Ref<GameObject> _cam;
  float shakeAmount = 0.05f;
  float shakeDuration = 0.8f;

  static void Bind(Binder<ExplosionBomb>& b);

  bool Exploded() const { return exploded; }
  void ActivateBomb();
  void Detonate();
  void addScore(GameObject* item, int score);
  void destroy(GameObject* item);

  bool IsExploded() const override { return exploded; }
  void ActivateByBlast() override { ActivateBomb(); }

  void Awake() override;

 private:
  Coroutine _destroy(Ref<GameObject> item);
  bool m_activated = false;
};

class MissileScripts : public Component {
 public:
  float circle = 3;
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  Ref<Collider2D> myCollider;
  std::vector<Ref<Rigidbody2D>> effecteds;
  Ref<GameObject> _cam;
  float shakeAmount = 1;
  float shakeDuration = 1;

  static void Bind(Binder<MissileScripts>& b);

  /// Called when the flight ends.
  void Explosion();
  void noboom();
  /// A "+score" popup one unit left of and above `item`, and the points.
  void addScore(GameObject* item, int score);
  void destroy(GameObject* item);

  void Awake() override;
  void Start() override;

 private:
  Coroutine _destroy(Ref<GameObject> item);
  bool m_exploded = false;
};
