/*
 * Plays a press animation on a button and raises its click event, fed either by an EventTrigger or
 * by polling the pointer in Update. Both routes start the animation through onPointerEnter, which
 * replaces any running PlayRealtime coroutine. That coroutine freezes the clip's own speed and
 * moves it by hand, so RestoreClip has to follow whether the play finishes or is cut off by
 * OnDisable.
 */
#include "widgets/button_lurch_controller.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(ButtonLurchController);

void ButtonLurchController::Bind(Binder<ButtonLurchController>& b) {
  b.Field("onClicked", &ButtonLurchController::onClicked);
  b.Field("animateonEventTrigger", &ButtonLurchController::animateonEventTrigger);
  b.Field("canLurch", &ButtonLurchController::canLurch);
}

void ButtonLurchController::Awake() {
  std::string error;
  clip = AnimationClip::Load(kClipName, error);
  if (!clip) Debug::LogError("LURCH: " + error);

  Animation* animation = GetComponent<Animation>();
  if (!animation) animation = gameObject()->AddComponent<Animation>();
  anim = animation;
  if (clip) {
    animation->AddClip(clip, clip->name());
    if (AnimationClipState* state = animation->GetState(clip->name())) {
      state->wrapMode = WrapMode::Once;
      state->layer = kLayer;
    }
  }

  if (!animateonEventTrigger) return;
  // Alpha 0 keeps the added image invisible while still giving the pointer something to hit.
  if (!GetComponent<Image>()) gameObject()->AddComponent<Image>()->color = {1, 1, 1, 0};
  EventTrigger* trigger = GetComponent<EventTrigger>();
  if (!trigger) trigger = gameObject()->AddComponent<EventTrigger>();
  // The trigger may outlive this controller when only the controller is removed.
  const Ref<ButtonLurchController> self = this;
  trigger->AddListener(EventTriggerType::PointerDown, [self](PointerEventData& data) {
    if (self) self->onPointerEnter(data);
  });
  trigger->AddListener(EventTriggerType::PointerClick, [self](PointerEventData& data) {
    if (self) self->onPointerClicked(data);
  });
}

void ButtonLurchController::onPointerEnter(PointerEventData&) {
  if (!anim || !clip) return;
  anim->Rewind(clip->name());
  // A press during a running lurch stops the old coroutine first; otherwise two counters would
  // move the same clip.
  if (m_playing) StopCoroutine(m_playing);
  m_playing = StartCoroutine(PlayRealtime());
}

void ButtonLurchController::onPointerClicked(PointerEventData&) {
  onClicked.Invoke();
}

Coroutine ButtonLurchController::PlayRealtime() {
  const std::string name = clip->name();
  const float length = clip->length();
  anim->Play(name);
  // Game time must not move the clip as well: only the real-time counter below does.
  if (AnimationClipState* state = anim->GetState(name)) state->speed = 0;
  float progress = 0;
  for (;;) {
    co_await WaitForEndOfFrame{};
    if (!anim) break;
    progress += Time::unscaledDeltaTime();
    AnimationClipState* state = anim->GetState(name);
    if (!state) break;
    // Normalized time runs from 0 to 1: 0.25 s into a 0.5 s clip gives 0.5. A clip of zero length
    // jumps straight to its end instead of dividing by zero.
    state->SetNormalizedTime(length > 0 ? progress / length : 1);
    anim->Sample();
    if (progress < length) continue;
    if (state->wrapMode != WrapMode::Loop && state->wrapMode != WrapMode::PingPong) break;
    progress = 0;
  }
  // Leaves the last sampled pose in place for a frame before RestoreClip stops the clip.
  co_await NextFrame{};
  m_playing = 0;
  RestoreClip();
}

void ButtonLurchController::RestoreClip() {
  if (!anim || !clip) return;
  anim->Stop(clip->name());
  // Undoes the zero speed set by PlayRealtime.
  if (AnimationClipState* state = anim->GetState(clip->name())) state->speed = 1;
}

void ButtonLurchController::OnDisable() {
  // The real-time play dies with the object's deactivation: leave the clip as it was added.
  if (m_playing) RestoreClip();
  m_playing = 0;
}

void ButtonLurchController::Update() {
  if (animateonEventTrigger || !canLurch) return;
  if (Input::GetMouseButtonDown(0)) {
    if (PointerInside()) {
      PointerEventData data;
      onPointerEnter(data);
      handon = true;
    } else {
      handon = false;
    }
  }
  if (Input::GetMouseButtonUp(0)) {
    // Both tests are needed: a press that began elsewhere and a release after sliding off are not
    // clicks.
    if (PointerInside() && handon) onClicked.Invoke();
    handon = false;
  }
}

bool ButtonLurchController::PointerInside() const {
  const Camera* camera = Camera::main();
  return camera && ContainsWorldPoint(camera->ScreenToWorldPoint(Input::mousePosition()));
}

bool ButtonLurchController::ContainsWorldPoint(Vector3 world) const {
  const RectTransform* rt = GetComponent<RectTransform>();
  const Camera* camera = Camera::main();
  if (!rt || !camera) return false;
  // The extremes start far outside any real coordinate so that the first corner replaces them all.
  // The result is an upright box around the corners, so a rotated button is tested by its bounding
  // box.
  float xMin = 1e30f, yMin = 1e30f, xMax = -1e30f, yMax = -1e30f;
  for (Vector2 corner : rt->GetScreenCorners()) {
    const Vector2 screen = Screen::ReferenceToScreen(corner);
    const Vector3 w = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    xMin = std::min(xMin, w.x);
    xMax = std::max(xMax, w.x);
    yMin = std::min(yMin, w.y);
    yMax = std::max(yMax, w.y);
  }
  return world.x > xMin && world.x < xMax && world.y > yMin && world.y < yMax;
}
