/*
 * Takes three explosive props through one sequence: a trigger, a blast guarded to happen once,
 * then a coroutine that cleans up at the end of the frame. The arrow box and the bomb join a
 * GrenadeController list when activated, and their cleanup takes them off it before LevelLink
 * checks for a win. The rocket joins no list: it sets off by itself in Start, and its cleanup
 * reports the win directly. Sound, HUD, score and level objects are tested before use, so a prop
 * still goes off in a scene that lacks them.
 */
#include "play/props.h"

#include <algorithm>

#include "feedback/sound.h"
#include "platform/core/tween.h"
#include "platform/data/localization.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/text_mesh.h"
#include "play/grenade.h"
#include "play/level_link.h"
#include "play/play_hud.h"
#include "play/score_number.h"

REGISTER_COMPONENT(ExplosionArrow);
REGISTER_COMPONENT(ExplosionBomb);
REGISTER_COMPONENT(MissileScripts);

namespace {
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, const T* item) {
  // Sweeps out refs that have gone empty along with the item, and removes every entry for it, so
  // an item listed twice leaves nothing behind.
  list.erase(std::remove_if(list.begin(), list.end(),
                            [item](const Ref<T>& r) { return !r || r.get() == item; }),
             list.end());
}

void Shake(const Ref<GameObject>& cam, float amount, float duration) {
  if (cam) Tween::ShakePosition(cam.get(), Vector3::one() * amount, duration);
}
}  // namespace

// --- Arrow box -------------------------------------------------------------------------------

void ExplosionArrow::Bind(Binder<ExplosionArrow>& b) {
  b.Field("radius", &ExplosionArrow::radius, kBlastRadius);
  b.Field("layer_taget", &ExplosionArrow::layer_taget);
  b.Field("time", &ExplosionArrow::time, kLevelSeconds);
  b.Field("shakeAmount", &ExplosionArrow::shakeAmount);
  b.Field("shakeDuration", &ExplosionArrow::shakeDuration);
}

void ExplosionArrow::Awake() {
  myBody = GetComponent<Rigidbody2D>();
  myCollider = GetComponent<Collider2D>();
  _cam = GameObject::FindWithTag("MainCamera");
}

void ExplosionArrow::ActivateArrow() {
  if (GrenadeController::instance) GrenadeController::instance->arrowList.emplace_back(this);
  Fly();
}

void ExplosionArrow::Fly() {
  if (Sound::instance) Sound::instance->Play(Sound::Others::arrowFly, 1);
  // Along its own up direction: a box placed upside down flies down.
  if (myBody) myBody->AddForce(Vector2(transform()->up()) * 100, ForceMode2D::Impulse);
  // The flag goes up at take-off, `time` seconds before the blast. IsExploded is therefore already
  // true during the flight, and only the first call schedules a detonation.
  if (!exploded) {
    exploded = true;
    Invoke("Detonate", time, [this] { Detonate(); });
  }
}

void ExplosionArrow::Detonate() {
  // Needs a flag of its own: `exploded` is already true when the timer fires, so testing that one
  // here would cancel the blast.
  if (m_detonated) return;
  m_detonated = true;
  exploded = true;
  // The object outlives the blast until the end of the frame, so its collider is switched off
  // first.
  if (myCollider) myCollider->SetEnabled(false);
  Blast::Arrow(transform()->position(), radius, layer_taget, effecteds);
  destroy(gameObject());
}

void ExplosionArrow::addScore(GameObject*, int score) {
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(score);
}

void ExplosionArrow::destroy(GameObject* item) {
  StartCoroutine(_destroy(item));
}

// Holds the item as a Ref rather than a raw pointer, because it may be gone by the time the wait
// ends.
Coroutine ExplosionArrow::_destroy(Ref<GameObject> item) {
  co_await WaitForEndOfFrame{};
  // Unlisted before the win check below, so a check that looks at the list no longer finds this
  // box.
  if (GrenadeController::instance) RemoveFrom(GrenadeController::instance->arrowList, this);
  if (LevelLink::instance) LevelLink::instance->CheckWon();
  Shake(_cam, shakeAmount, shakeDuration);
  if (item) Destroy(item.get());
}

// --- Bomb ------------------------------------------------------------------------------------

void ExplosionBomb::Bind(Binder<ExplosionBomb>& b) {
  b.Field("radius", &ExplosionBomb::radius, kBlastRadius);
  b.Field("layer_taget", &ExplosionBomb::layer_taget);
  b.Field("shakeAmount", &ExplosionBomb::shakeAmount);
  b.Field("shakeDuration", &ExplosionBomb::shakeDuration);
}

void ExplosionBomb::Awake() {
  myCollider = GetComponent<Collider2D>();
  _cam = GameObject::FindWithTag("MainCamera");
}

void ExplosionBomb::ActivateBomb() {
  // A second activation before the first detonation adds nothing: one blast, 0.2 s after the
  // first activation.
  if (m_activated) return;
  // Separate from `exploded`, which stays false until the blast: during the 0.2 s fuse IsExploded
  // still answers false, and this flag alone absorbs further activations.
  m_activated = true;
  if (GrenadeController::instance) GrenadeController::instance->bombList.emplace_back(this);
  Invoke("Detonate", 0.2f, [this] { Detonate(); });
}

void ExplosionBomb::Detonate() {
  // Detonate is public, so a direct call can come before the timer's; whichever is first makes the
  // blast.
  if (exploded) return;
  exploded = true;
  if (myCollider) myCollider->SetEnabled(false);
  Blast::Bomb(transform()->position(), radius, layer_taget, effecteds);
  destroy(gameObject());
}

void ExplosionBomb::addScore(GameObject*, int score) {
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(score);
}

void ExplosionBomb::destroy(GameObject* item) {
  StartCoroutine(_destroy(item));
}

Coroutine ExplosionBomb::_destroy(Ref<GameObject> item) {
  co_await WaitForEndOfFrame{};
  if (GrenadeController::instance) RemoveFrom(GrenadeController::instance->bombList, this);
  if (LevelLink::instance) LevelLink::instance->CheckWon();
  Shake(_cam, shakeAmount, shakeDuration);
  if (item) Destroy(item.get());
}

// --- Rocket ----------------------------------------------------------------------------------

void MissileScripts::Bind(Binder<MissileScripts>& b) {
  b.Field("circle", &MissileScripts::circle, kBlastRadius);
  b.Field("layer_taget", &MissileScripts::layer_taget);
  b.Field("shakeAmount", &MissileScripts::shakeAmount);
  b.Field("shakeDuration", &MissileScripts::shakeDuration);
}

void MissileScripts::Awake() {
  myCollider = GetComponent<Collider2D>();
  _cam = GameObject::FindWithTag("MainCamera");
}

void MissileScripts::Start() {
  // Moved by the tween, not by forces: the flight ignores obstacles.
  TweenOptions options;
  // Cubic ease-in covers the cube of the elapsed fraction: halfway through the second the rocket
  // has flown only 0.125 of its path.
  options.ease = EaseType::EaseInCubic;
  // The callback keeps a Ref, so a flight that ends after the rocket was destroyed does nothing.
  options.onComplete = [ref = Ref<MissileScripts>(this)] {
    if (ref) ref->Explosion();
  };
  Tween::MoveTo(gameObject(), {0, 0, 0}, 1, options);
}

void MissileScripts::Explosion() {
  noboom();
}

void MissileScripts::noboom() {
  if (m_exploded) return;
  m_exploded = true;
  if (myCollider) myCollider->SetEnabled(false);
  Blast::Missile(transform()->position(), circle, layer_taget, effecteds,
                 [this](GameObject* item, int score) { addScore(item, score); });
  // The rocket shakes the camera at the blast itself; the box and the bomb do it in their cleanup.
  Shake(_cam, shakeAmount, shakeDuration);
  destroy(gameObject());
}

void MissileScripts::addScore(GameObject* item, int score) {
  PlayHud* mono = PlayHud::instance;
  if (mono && mono->points && item) {
    if (GameObject* popup = Instantiate(mono->points, Vector3{0, 0, 0}, 0)) {
      // Placed after creation, relative to the item: one at (4, 2) gets its popup at (3, 3).
      popup->transform()->SetPosition(item->transform()->position() + Vector3{-1, 1, 0});
      popup->name = "rt";
      if (auto* label = popup->GetComponentInChildren<TextMesh>())
        label->text = Localization::Format("common.plus", score);
    }
  }
  // Outside the popup's conditions, so the points count even when no popup can be shown.
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(score);
}

void MissileScripts::destroy(GameObject* item) {
  StartCoroutine(_destroy(item));
}

Coroutine MissileScripts::_destroy(Ref<GameObject> item) {
  co_await WaitForEndOfFrame{};
  // No condition is tested here, unlike the CheckWon call of the other two props.
  if (LevelLink::instance) LevelLink::instance->Won();
  if (item) Destroy(item.get());
}
