/*
 * Turns touches into an aim and the aim into a thrown grenade. Update queues touches and
 * FixedUpdate drains them through HandleTouch into TouchDown, Drag and Release, which maintain
 * `angel` and `length`; the indicator, gauge, path dots and throwing force all derive from these
 * two. Shooting marks the grenade in the slot and starts the attack animation, whose "attack"
 * event makes HandleEvent apply the force. Reload then takes one from the count and refills the
 * slot after a pause. SetUp has to come before aiming, since it sets the hand position and
 * collects the dots.
 */
#include "play/thrower.h"

#include <cmath>

#include "feedback/sound.h"
#include "platform/anim/skeleton.h"
#include "platform/core/random.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/grenade.h"
#include "play/level_link.h"
#include "play/math_helpers.h"
#include "play/play_hud.h"
#include "state/progress.h"

REGISTER_COMPONENT(ShootScripts);

namespace {
// Pointer angle around the hand in whole degrees, 0..359.
int WholeDegrees(Vector2 d) {
  // The cast drops the fraction toward zero before the wrap: -90.4 becomes -90 and then 270.
  int a = static_cast<int>(std::atan2(d.y, d.x) * 57.29578f);
  return a < 0 ? a + 360 : a;
}

void SetText(Text* label, int value) {
  if (label) label->text = std::to_string(value);
}
}  // namespace

void ShootScripts::Bind(Binder<ShootScripts>& b) {
  b.Field("skeletonAnimation", &ShootScripts::skeletonAnimation);
  b.Field("power", &ShootScripts::power, {0, 1000});
  b.Field("slot", &ShootScripts::slot);
  b.Field("direction", &ShootScripts::direction);
  b.Field("cooldown", &ShootScripts::cooldown);
}

void ShootScripts::Awake() {
  instance = this;
}

void ShootScripts::OnDestroy() {
  // The listener captures a bare `this`, so it must be removed before the object goes, or a later
  // animation event would call into freed memory.
  if (skeletonAnimation && m_eventSubscription)
    skeletonAnimation->state().Event.RemoveListener(m_eventSubscription);
  if (instance == this) instance = nullptr;
}

void ShootScripts::Start() {
  _eliminateDestroy = 0;
  _idGrenade = 0;
  const int character = characterID >= 0 ? characterID : Tossa::Utils::GetCharacterID();
  _GrenadeCountHero = 0;
  // Character 0, a missing HUD or an index past the table leaves the hero count at 0.
  if (character != 0 && PlayHud::instance &&
      character < static_cast<int>(PlayHud::instance->_grenadeFrefabs.size()))
    _GrenadeCountHero =
        PlayHud::instance->_grenadeFrefabs[static_cast<size_t>(character)]._countGrena;
  how_to_play = LevelController::GetHowToPlay();
  isCanShoot = true;
  if (SpriteRenderer* arrow = ArrowImage()) arrow->SetEnabled(false);
  if (skeletonAnimation) {
    skeletonAnimation->state().SetAnimation(0, "idle", true);
    m_eventSubscription = skeletonAnimation->state().Event.AddListener(
        [this](TrackEntry&, SkeletonEvent& e) { HandleEvent(e.name); });
  }
}

void ShootScripts::SetUp(const Attacks& a) {
  // The position comes first because setWatchRight reads the slot's world position, both as the
  // aiming origin and as the place to spawn a grenade.
  transform()->SetPosition(a.playerPosition);
  setWatchRight(a.watchRight);
}

void ShootScripts::setWatchRight(bool watchRight) {
  _watchRight = watchRight;
  if (Transform* visual = transform()->GetChild(1))
    visual->SetLocalScale(watchRight ? Vector3{-1, 1, 1} : Vector3{1, 1, 1});
  // Mirrors the current angle about the vertical: 30 becomes 150. A second call with true would
  // turn it back to 30.
  if (watchRight) angel = 180 - angel;
  if (slot.transform) startPosition = slot.transform->position();
  if (direction) {
    direction->transform()->SetPosition(
        {startPosition.x, startPosition.y, direction->transform()->position().z});
    SetIndicatorRotation();
  }
  SetGauge(length);
  lengthOffset = length;
  angelOffset = angel;

  Dots = GameObject::Find("dots");
  projectilesPath.clear();
  // Child order is path order: CalculateLine puts the first child at the hand and later ones
  // further along the flight.
  if (Dots)
    for (int i = 0; i < Dots->transform()->childCount(); ++i)
      projectilesPath.emplace_back(Dots->transform()->GetChild(i)->gameObject());
  HidePath();
  dots = static_cast<float>(projectilesPath.size());

  // Has to run before the spawn, or the tag search could find the new grenade instead of a
  // leftover.
  if (GameObject* stray = GameObject::FindWithTag("Grenade")) Destroy(stray);
  SpawnItem(_GrenadeCount);
  // Comes last because the path depends on the mass of the grenade just spawned.
  CalculateLine();
}

// The count only decides whether to spawn; the kind comes from `_idGrenade`. With a count of zero
// or less the slot is left untouched, while an unknown kind leaves it empty.
void ShootScripts::SpawnItem(int countGrenade) {
  if (countGrenade <= 0) return;
  if (slot._grenade) {
    // Removed at once rather than later, so the old and the new grenade never share the slot.
    DestroyImmediate(slot._grenade->gameObject());
    slot._grenade.reset();
  }
  PlayHud* mono = PlayHud::instance;
  if (!mono || _idGrenade < 0 || _idGrenade >= static_cast<int>(mono->_grenadeFrefabs.size()))
    return;
  const Template* kind = mono->_grenadeFrefabs[static_cast<size_t>(_idGrenade)]._grenade;
  if (!kind || !slot.transform) return;
  GameObject* g = Instantiate(kind, slot.transform->position(), 0, slot.transform);
  if (g) slot._grenade = g->GetComponent<GrenadeScripts>();
}

// --- Input -------------------------------------------------------------------------------------

bool ShootScripts::ReadTouch(PendingTouch& out) {
  if (Input::touchCount() == 0) return false;
  const Touch touch = Input::GetTouch(0);
  // A cancelled touch is dropped by the next test, so HandleTouch gets no Ended for it.
  if (touch.phase == TouchPhase::Canceled) m_touchIsAim = false;
  if (touch.phase != TouchPhase::Began && touch.phase != TouchPhase::Moved &&
      touch.phase != TouchPhase::Ended)
    return false;
  // Whether a touch aims is decided where it goes down: on a button it is the button's, off the
  // interface it is an aim to its end, wherever the finger slips to.
  if (touch.phase == TouchPhase::Began) m_touchIsAim = !EventSystem::IsPointerOverGameObject();
  if (!m_touchIsAim) return false;
  // The flag is cleared for the next touch, but this Ended is still delivered, as Release depends
  // on it.
  if (touch.phase == TouchPhase::Ended) m_touchIsAim = false;
  Camera* cam = Camera::main();
  if (!cam) return false;
  out.phase = touch.phase;
  out.world = cam->ScreenToWorldPoint({touch.position.x, touch.position.y, 0});
  // Recorded when the touch is read: it may be handled at a later physics step, when the tip could
  // already be gone.
  out.onTip = PlayHud::instance && PlayHud::instance->TipShowing();
  return true;
}

void ShootScripts::Update() {
  // A frame without a physics step: keep its touch for the next step.
  if (m_lastPolledFrame == Time::frameCount()) return;
  PendingTouch t;
  if (ReadTouch(t)) m_pending.push_back(t);
  m_lastPolledFrame = Time::frameCount();
}

void ShootScripts::FixedUpdate() {
  if (PlayHud::instance) PlayHud::instance->showTime();
  std::vector<PendingTouch> touches = std::move(m_pending);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  m_pending.clear();
  // Several physics steps can fall in one frame; the frame number lets only the first poll, so one
  // touch is not handled twice. The new touch goes after the queued ones, which keeps them in
  // order.
  if (m_lastPolledFrame != Time::frameCount()) {
    PendingTouch t;
    if (ReadTouch(t)) touches.push_back(t);
    m_lastPolledFrame = Time::frameCount();
  }
  for (const PendingTouch& t : touches)
    HandleTouch(t);
}

bool ShootScripts::TakesThrows() const {
  return isCanShoot && (!LevelLink::instance || LevelLink::instance->LevelShown());
}

void ShootScripts::HandleTouch(const PendingTouch& t) {
  // A touch that goes down while the level is hidden is no aim: it is ignored to its end. So is
  // one that goes down on a first-time tip: it puts the tip away.
  if (!TakesThrows() || (t.phase == TouchPhase::Began && t.onTip)) {
    // Remembers to ignore the rest of this touch even if throws become possible halfway through
    // it. An Ended leaves nothing to ignore.
    m_touchBeforeShown = t.phase != TouchPhase::Ended;
    return;
  }
  if (m_touchBeforeShown) {
    if (t.phase == TouchPhase::Ended) m_touchBeforeShown = false;
    return;
  }
  // Touches are dropped while the slot is empty during a reload, and once the grenade is committed
  // to a throw.
  if (!slot._grenade || slot._grenade->shoot) return;
  switch (t.phase) {
    case TouchPhase::Began:
      TouchDown(t.world);
      break;
    case TouchPhase::Moved:
      Drag(t.world);
      break;
    case TouchPhase::Ended:
      Release();
      break;
    default:
      break;
  }
}

void ShootScripts::TouchDown(Vector2 world) {
  posStart = world;
  if (PlayHud::instance) PlayHud::instance->AlphaTimeChange();
  if (ischeckFirstClick) return;  // a tap keeps the reference of this aim
  ischeckFirstClick = true;
  if (SpriteRenderer* arrow = ArrowImage()) arrow->SetEnabled(true);
  const Vector2 d = posStart - startPosition;
  angleFirst = WholeDegrees(d);
  // Places a window one unit wide so that the previous throw's length carries over. A distance of
  // 3 with an offset of 0.4 gives 0.6 to 1.6.
  min = d.magnitude() / 3 - lengthOffset;
  max = min + 1;
}

void ShootScripts::Drag(Vector2 world) {
  posEnd = world;
  if (!aiming) {
    aiming = true;
    UpdateAim();
    ShowDirection(true);
  } else {
    UpdateAim();
  }
}

void ShootScripts::UpdateAim() {
  // Dead zone around the touch-down point: a finger that has moved no more than 0.1 on both axes
  // leaves the aim alone.
  if (std::fabs(posEnd.x - posStart.x) <= 0.1f && std::fabs(posEnd.y - posStart.y) <= 0.1f) return;
  const Vector2 d = posEnd - startPosition;
  // The aim turns by as much as the pointer has turned since the first touch: offset 45, first
  // angle 10 and current angle 30 give 65. Crossing zero shifts the result by a full turn, which
  // is the same direction.
  angel = angelOffset + WholeDegrees(d) - angleFirst;
  SetIndicatorRotation();
  // The window is seeded with |d| / 3 at touch-down but compared with |d| / 2 while dragging.
  const float m = d.magnitude() * 0.5f;
  // `length` is the position of m inside the window, and leaving the window drags it along. From
  // 0.6 to 1.6, m = 1.5 gives 0.9; m = 2 moves the window to 1 to 2 with length 1; m = 0.5 moves
  // it to 0.5 to 1.5 with length 0. Reversing the drag therefore takes effect at once.
  if (m > max) {
    max = m;
    min = m - 1;
    length = 1;
  } else if (m <= min) {
    max = m + 1;
    min = m;
    length = 0;
  } else if (m > min && m < max) {
    length = 1 - (max - m);
  }
  SetGauge(length);
  CalculateLine();
}

void ShootScripts::Release() {
  if (PlayHud::instance) PlayHud::instance->AlphaTimeDefault();
  if (!aiming || (slot._grenade && slot._grenade->shoot)) return;
  // Too short a pull cancels the aim but keeps its angle as the offset, so the next touch
  // continues from there.
  if (length < kMinThrowLength) {
    aiming = false;
    ischeckFirstClick = false;
    angelOffset = angel;
    return;
  }
  // Otherwise the aim stays open with both flags set, ready for ReleaseAim or for another drag
  // against the same reference.
  if (how_to_play) Shooting();
}

void ShootScripts::AimAt(int angle, float throwLength) {
  angel = angle;
  length = Mathf::Clamp01(throwLength);
  // Sets the flags that a touch and a drag would have set, so Release accepts this aim too.
  aiming = true;
  ischeckFirstClick = true;
  SetIndicatorRotation();
  SetGauge(length);
  ShowDirection(true);
  CalculateLine();
}

bool ShootScripts::ReleaseAim() {
  // A short aim goes through Release to be reset there. Otherwise the throw is made whatever
  // how_to_play says; true means the length sufficed, and Shooting may still decline.
  if (length < kMinThrowLength) {
    Release();
    return false;
  }
  Shooting();
  return true;
}

// --- Aim display -------------------------------------------------------------------------------

void ShootScripts::SetIndicatorRotation() {
  if (direction) direction->transform()->SetEulerZ(static_cast<float>(angel));
}

// Follows the first child of the first child and yields null when a step is missing, so callers
// test the result.
SpriteRenderer* ShootScripts::ArrowImage() const {
  if (!direction) return nullptr;
  Transform* c0 = direction->transform()->GetChild(0);
  Transform* c00 = c0 ? c0->GetChild(0) : nullptr;
  return c00 ? c00->gameObject()->GetComponentInChildren<SpriteRenderer>(true) : nullptr;
}

void ShootScripts::SetGauge(float fill) {
  if (!cooldown) return;
  Transform* t = cooldown->transform();
  Vector3 s = t->localScale();
  t->SetLocalScale({Mathf::Clamp01(fill), s.y, s.z});
}

void ShootScripts::ShowDirection(bool value) {
  if (!direction) return;
  Transform* c0 = direction->transform()->GetChild(0);
  if (!c0) return;
  if (auto* img = c0->gameObject()->GetComponent<SpriteRenderer>()) img->SetEnabled(value);
  if (Transform* c00 = c0->GetChild(0))
    if (auto* img = c00->gameObject()->GetComponent<SpriteRenderer>()) img->SetEnabled(value);
}

void ShootScripts::ShowPath() {
  for (auto& d : projectilesPath)
    if (d)
      for (auto* r : d->GetComponents<Drawable>())
        r->SetEnabled(true);
}

void ShootScripts::HidePath() {
  for (auto& d : projectilesPath)
    if (d)
      for (auto* r : d->GetComponents<Drawable>())
        r->SetEnabled(false);
}

Vector2 ShootScripts::GetForceAngel() const {
  // Both the path preview and the real throw take their force from here, which keeps the dots in
  // line with the flight.
  return MathHelpers::DegreeToVector2(static_cast<float>(angel), power * length);
}

Vector2 ShootScripts::PathPoint(Vector2 startP, Vector2 startVel, float t) {
  // Constant acceleration: from the origin with velocity (4, 6) and gravity (0, -10), t = 0.5
  // gives (2, 1.75).
  return startP + startVel * t + Physics2D::gravity() * (0.5f * t * t);
}

void ShootScripts::CalculateLine() {
  if (!slot._grenade || !slot._grenade->myBody || !slot.transform) return;
  const float mass = slot._grenade->myBody->mass();
  if (mass <= 0) return;
  // The throw is an impulse, so dividing by mass gives the launch velocity. A mass of zero was
  // turned away above.
  const Vector2 vel = GetForceAngel() / mass;
  const Vector2 start = slot.transform->position();
  for (size_t i = 0; i < projectilesPath.size(); ++i) {
    if (!projectilesPath[i]) continue;
    // The dots span just under one second of flight: ten of them stand at 0, 0.1 and so on up to
    // 0.9 s.
    const Vector2 p = PathPoint(start, vel, static_cast<float>(i) / dots);
    projectilesPath[i]->transform()->SetPosition({p.x, p.y, 1});
  }
}

void ShootScripts::ChangeWhenLose() {
  PlayHud* mono = PlayHud::instance;
  if (!cooldown || !mono || mono->_spriteDirection.size() < 2) return;
  cooldown->sprite = mono->_spriteDirection[1];
  if (Transform* parent = cooldown->transform()->parent())
    if (auto* frame = parent->gameObject()->GetComponent<SpriteRenderer>())
      frame->sprite = mono->_spriteDirection[0];
}

// --- The throw -----------------------------------------------------------------------------------

void ShootScripts::Shooting() {
  if (!TakesThrows()) return;
  // Reported before `shoot` is set below, because the condition requires a grenade not yet marked.
  if (slot._grenade && !slot._grenade->shoot && LevelLink::instance)
    LevelLink::instance->Thrown(angel, length);
  if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "attack", false);
  // From here on touches are ignored, although the grenade stays in the slot until the animation
  // event releases it.
  if (slot._grenade) slot._grenade->shoot = true;
  aiming = false;
  ischeckFirstClick = false;
  ShowDirection(false);
  HidePath();
  // A character without an animation still throws.
  if (!skeletonAnimation) HandleEvent("attack");
}

void ShootScripts::HandleEvent(const std::string& eventName) {
  if (eventName != "attack") return;
  GrenadeScripts* g = slot._grenade.get();
  // `shoot` means a throw was ordered and `isShoot` that the force was applied. Together they
  // ignore an event without a throw and a repeated event in one animation.
  if (!g || !g->shoot || g->isShoot) return;
  if (g->myBody) {
    // A kinematic body does not respond to forces, so it must become dynamic before the torque and
    // impulse below.
    g->myBody->SetIsKinematic(false);
  }
  if (g->myCollider) g->myCollider->SetEnabled(true);
  if (g->myBody) {
    g->myBody->AddTorque(Random::Range(-0.1f, 0.1f), ForceMode2D::Impulse);
    g->myBody->AddForce(GetForceAngel(), ForceMode2D::Impulse);
  }
  if (GrenadeController* registry = GrenadeController::instance) {
    // Taken out of the slot's hierarchy so the flying grenade no longer moves with the hand.
    g->transform()->SetParent(registry->_parent, true);
    registry->grenades.emplace_back(g);
  } else {
    g->transform()->SetParent(nullptr, true);
  }
  // The next aim starts from this throw's angle and length.
  angelOffset = angel;
  lengthOffset = length;
  g->isShoot = true;
  if (Sound::instance) Sound::instance->Play(Sound::Others::Shoot, 1);
  StartCoroutine(Reload());
}

Coroutine ShootScripts::Reload() {
  slot._grenade.reset();
  PlayHud* mono = PlayHud::instance;
  // Only the kind that was thrown loses one. (FinishGame may switch the kind in hand; testing the
  // kind again afterwards would take a hero grenade the player never threw.)
  if (_idGrenade == 0) {
    --_GrenadeCount;
    if (mono && !mono->_grenadeSelect.empty())
      SetText(mono->_grenadeSelect[0]._textCount, _GrenadeCount);
    if (_GrenadeCount == 0 && mono) mono->FinishGame(true);
  } else {
    --_GrenadeCountHero;
    if (mono && mono->_grenadeSelect.size() > 1)
      SetText(mono->_grenadeSelect[1]._textCount, _GrenadeCountHero);
    if (_GrenadeCountHero == 0 && mono) mono->FinishGame(false);
  }
  co_await WaitForSeconds{0.6f};
  if (skeletonAnimation) skeletonAnimation->state().SetAnimation(0, "idle", true);
  // The kind is read afresh after the wait, so if it was switched meanwhile, the matching count
  // decides. A count of zero spawns nothing.
  SpawnItem(_idGrenade == 0 ? _GrenadeCount : _GrenadeCountHero);
  ShowDirection(true);
  if (GrenadeController::instance) GrenadeController::instance->destroyMagnet();
}
