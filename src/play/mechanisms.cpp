#include "play/mechanisms.h"

#include <cmath>
#include <cstdlib>

#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/core/tween.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "play/enemy.h"
#include "play/game_state.h"
#include "play/level_link.h"
#include "play/score_number.h"
#include "play/thrower.h"

REGISTER_COMPONENT(DoorScripts);
REGISTER_COMPONENT(LeverScripts);
REGISTER_COMPONENT(WoodScripts);
REGISTER_COMPONENT(AirScripts);
REGISTER_COMPONENT(GroundCollider2D);
REGISTER_COMPONENT(Bound);

namespace {
// PingPong(x, 1): 0 up to 1 and back to 0 in every 2 units of x.
float PingPong(float x) {
  const float r = x - 2 * std::floor(x / 2);
  return r <= 1 ? r : 2 - r;
}
}  // namespace

// --- Doors and platforms ---------------------------------------------------------------------

void DoorScripts::Bind(Binder<DoorScripts>& b) {
  // "type" names the component itself in a template, so the door's kind is written "doorType".
  b.Field("doorType", &DoorScripts::type);
  b.Field("angel", &DoorScripts::angel);
  b.Custom("PosEnd", WorldPosition(&DoorScripts::PosEnd));
  b.Field("speed", &DoorScripts::speed, {-100, 100});
}

void DoorScripts::Awake() {
  const std::vector<Collider2D*> own = gameObject()->GetComponents<Collider2D>();
  colliderDoor.assign(own.begin(), own.end());
  if (!gameObject()->activeInHierarchy() || !gameObject()->activeSelf()) return;
  for (size_t i = 0; i < own.size(); ++i)
    for (size_t j = i + 1; j < own.size(); ++j)
      Physics2D::IgnoreCollision(own[i], own[j], true);
}

void DoorScripts::Start() {
  _angelDoor = static_cast<int>(transform()->eulerZ());
  posStart = transform()->position();
}

void DoorScripts::FixedUpdate() {
  if (type != DoorType::Platform) return;
  // On the physics step, at the step's time: the platform's body then covers the same distance
  // every step, so what rides on it is carried smoothly. Moved once per drawn frame, it would
  // cover one or two frames' worth per step and shake a standing figure off.
  transform()->SetPosition(Vector3::Lerp(posStart, PosEnd, PingPong(Time::time() * speed)));
}

void DoorScripts::Actived() {
  switch (type) {
    case DoorType::Angel:
      // A second call while turning would only race the first sequence to the same target.
      if (!m_turning) StartCoroutine(Rotation());
      break;
    case DoorType::Move:
      Move();
      break;
    case DoorType::Platform:
      break;
  }
}

void DoorScripts::Move() {
  Tween::MoveTo(gameObject(), PosEnd, kSlideSeconds, {.ease = EaseTypeFromName("easeOutExpo")});
}

int DoorScripts::TurnStep(int from, int to) {
  // Below 50 degrees the step would be 0 and the door would never arrive.
  const int step = std::abs(to - from) / 50;
  return step < 1 ? 1 : step;
}

Coroutine DoorScripts::Rotation() {
  m_turning = true;
  const int step = TurnStep(_angelDoor, angel);
  while (_angelDoor != angel) {
    // Steps of total / 50 land on the target when the difference is a multiple of the step;
    // otherwise the last tick is shortened so the door stops on `angel` instead of passing it
    // and turning forever.
    const int left = std::abs(angel - _angelDoor);
    const int move = left < step ? left : step;
    _angelDoor += _angelDoor > angel ? -move : move;
    transform()->SetEulerZ(static_cast<float>(_angelDoor));
    co_await WaitForSecondsRealtime{kTurnTick};
  }
  m_turning = false;
}

// --- Levers ----------------------------------------------------------------------------------

void LeverScripts::Bind(Binder<LeverScripts>& b) {
  b.Field("anim", &LeverScripts::anim);
  b.Field("Door", &LeverScripts::Door);
  b.Field("Charge", &LeverScripts::Charge);
}

void LeverScripts::Awake() {
  instance = this;
  if (!anim) anim = GetComponent<Animator>();
}

void LeverScripts::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void LeverScripts::ActivedDoor() {
  if (isActivated) return;
  isActivated = true;
  if (auto* c = GetComponent<Collider2D>()) c->SetEnabled(false);
  if (anim) anim->SetTrigger("Active");
  if (Door) Door->Actived();
  if (Charge) Charge->ActivateBomb();
}

// --- Planks ----------------------------------------------------------------------------------

void WoodScripts::Bind(Binder<WoodScripts>&) {}

void WoodScripts::Awake() {
  instance = this;
  myBody = GetComponent<Rigidbody2D>();
  myCollider = GetComponent<Collider2D>();
}

void WoodScripts::Start() {
  if (myBody) myBody->SetVelocity({0, 0});
}

void WoodScripts::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void WoodScripts::OnTriggerExit2D(Collider2D* other) {
  if (m_leaving || !other || !other->CompareTag("Collider")) return;
  // Once on its way out it stays on its way out, whether or not it falls back in.
  m_leaving = true;
  Destroy(gameObject(), kRemoveDelay);
}

// --- Fans ------------------------------------------------------------------------------------

void AirScripts::Bind(Binder<AirScripts>& b) {
  b.Field("force", &AirScripts::force, {-10000, 10000});
}

void AirScripts::OnTriggerStay2D(Collider2D* other) {
  if (!other) return;
  if (Rigidbody2D* body = other->attachedRigidbody()) body->AddForce(Vector2(0, 1) * force);
}

// --- Ground sensor ---------------------------------------------------------------------------

void GroundCollider2D::OnTriggerEnter2D(Collider2D* other) {
  if (!other || !other->CompareTag("Eliminate")) return;
  GameObject* body = other->gameObject();
  if (body->name != "Body") return;
  auto* enemy = body->GetComponent<EliminateScript>();
  if (!enemy || enemy->isForce) return;
  enemy->isForce = true;

  ShootScripts* thrower = ShootScripts::instance;
  if (thrower) {
    --thrower->_eliminateCount;
    ++thrower->_eliminateDestroy;
  }
  if (ScoreNumber::instance) ScoreNumber::instance->AddScore(kPoints);
  if (thrower) {
    // The last enemy wins at once, without waiting for a grenade to finish.
    if (thrower->_eliminateCount == 0 && LevelLink::instance) LevelLink::instance->Won();
  }
  Transform* parent = body->transform()->parent();
  Destroy(parent ? parent->gameObject() : body, kRemoveDelay);
}

// --- Level bound -----------------------------------------------------------------------------

void Bound::OnTriggerExit() {
  GameState::EndFlying();
}
