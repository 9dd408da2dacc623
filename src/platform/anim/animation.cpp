/*
 * Plays clips by name on an object, each clip having its own clock, switch and layer. Awake fills
 * the list of states from the template's clips, Play and Stop flip their switches, and Update
 * moves the enabled ones on and lets Sample write the pose. Sample itself changes no state, so
 * times can be set by hand and applied at once.
 */
#include "platform/anim/animation.h"

#include <algorithm>

#include "platform/core/time.h"
#include "platform/render/render_system.h"

Animation::Animation() {
  RegisterCall("Play", [this] { Play(); });
  RegisterCall("Stop", [this] { Stop(); });
  RegisterCall("Rewind", [this] { Rewind(); });
}

// Adding a new name may move the states in memory, so a pointer from GetState must not be kept
// across this call.
void Animation::AddClip(const AnimationClip* c, std::string name) {
  if (!c) return;
  if (AnimationClipState* s = GetState(name)) {
    // Only the clip and time change: speed, layer, wrap mode and a running play carry over.
    s->clip = c;
    s->time = 0;
    return;
  }
  AnimationClipState s;
  s.name = std::move(name);
  s.clip = c;
  m_states.push_back(std::move(s));
}

void Animation::RemoveClip(std::string_view name) {
  std::erase_if(m_states, [&](const AnimationClipState& s) { return s.name == name; });
}

AnimationClipState* Animation::GetState(std::string_view name) {
  for (auto& s : m_states)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animation::Play() {
  return clip && Play(clip->name());
}

bool Animation::Play(std::string_view name) {
  AnimationClipState* s = GetState(name);
  if (!s) return false;
  // The state's own time is left alone, so playing resumes where it stood. Other layers run on.
  for (auto& other : m_states)
    if (&other != s && other.layer == s->layer) {
      other.enabled = false;
      other.time = 0;
    }
  s->enabled = true;
  return true;
}

void Animation::Stop() {
  for (auto& s : m_states) {
    s.enabled = false;
    s.time = 0;
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationClipState* s = GetState(name)) {
    s->enabled = false;
    s->time = 0;
  }
}

void Animation::Rewind() {
  for (auto& s : m_states)
    s.time = 0;
}

void Animation::Rewind(std::string_view name) {
  if (AnimationClipState* s = GetState(name)) s->time = 0;
}

bool Animation::isPlaying() const {
  return std::any_of(m_states.begin(), m_states.end(), [](auto& s) { return s.enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
  for (auto& s : m_states)
    if (s.name == name) return s.enabled;
  return false;
}

WrapMode Animation::ModeOf(const AnimationClipState& s) const {
  if (s.wrapMode != WrapMode::Default) return s.wrapMode;
  if (wrapMode != WrapMode::Default) return wrapMode;
  return s.clip ? s.clip->wrapMode() : WrapMode::Once;
}

void Animation::Sample() {
  std::vector<const AnimationClipState*> order;
  for (auto& s : m_states)
    if (s.enabled && s.clip) order.push_back(&s);
  // Stable, so among equal layers the clip added later is applied last and wins.
  std::stable_sort(order.begin(), order.end(),
                   [](auto* a, auto* b) { return a->layer < b->layer; });
  for (const AnimationClipState* s : order)
    s->clip->SampleAnimation(gameObject(), s->clip->WrapTime(s->time, ModeOf(*s)));
}

void Animation::Awake() {
  if (clip) AddClip(clip, clip->name());
  for (const AnimationClip* c : clips)
    if (c) AddClip(c, c->name());
}

void Animation::Start() {
  if (playAutomatically && clip) Play();
}

void Animation::Update() {
  if (!isPlaying()) return;
  // Stopping waits until after Sample, which skips disabled states. A 0.25 s clip stepped from
  // 0.24 to 0.26 is cut to 0.25, posed there, then reset.
  std::vector<AnimationClipState*> finished;
  for (auto& s : m_states) {
    if (!s.enabled) continue;
    s.time += Time::deltaTime() * s.speed;
    if (ModeOf(s) == WrapMode::Once && s.time >= s.length()) {
      s.time = s.length();
      finished.push_back(&s);
    }
  }
  Sample();
  // A finished clip leaves its end pose and stops, ready to play again from the start.
  for (AnimationClipState* s : finished) {
    s->enabled = false;
    s->time = 0;
  }
}

void Animation::Bind(Binder<Animation>& b) {
  b.Field("clip", &Animation::clip);
  b.Field("clips", &Animation::clips);
  b.Field("playAutomatically", &Animation::playAutomatically);
  b.Field("wrapMode", &Animation::wrapMode);
  BindEnabledField(b);
}
REGISTER_COMPONENT(Animation);
