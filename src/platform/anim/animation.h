#pragma once
// Legacy clip animation: an Animation component holds clips by name and plays them on its object
// and its descendants, without a state machine. Buttons use it for their press "Lurch".
//
//   anim->AddClip(clip, clip->name());
//   anim->GetState("Lurch")->layer = 100;
//   anim->Rewind("Lurch");
//   anim->Play("Lurch");
//   anim->GetState("Lurch")->SetNormalizedTime(0.5f);  anim->Sample();   // pose by hand
//
// Clock: playing states advance in game time, times their speed, in the component's Update,
// and are applied there, lower layers first (a higher layer's values win). A state ends by its
// wrap mode (the state's, else the component's, else the clip's): once plays to the end, leaves
// the end pose and stops (its time back at 0); loop and pingPong never end; clampForever holds
// the end pose and keeps playing. Code that wants real time (a press while the game is paused)
// sets the normalized time itself and calls Sample.

#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/animation_clip.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

/// One clip of an Animation, with its play state.
struct AnimationClipState {
  std::string name;
  const AnimationClip* clip = nullptr;
  /// Seconds into the clip (not wrapped).
  float time = 0;
  float speed = 1;
  int layer = 0;
  /// Default: the Animation's wrapMode, else the clip's own.
  WrapMode wrapMode = WrapMode::Default;
  /// True while playing.
  bool enabled = false;

  float length() const { return clip ? clip->length() : 0; }
  float normalizedTime() const { return length() > 0 ? time / length() : 0; }
  void SetNormalizedTime(float t) { time = t * length(); }
};

/// Template fields: "clip" (the default clip, also added under its name), "clips" (more clips by
/// name), "playAutomatically" (plays the default clip when first enabled), "wrapMode", "enabled".
/// Calls by name (for wired button events): "Play" (the default clip), "Stop", "Rewind".
class Animation final : public Component, public MessageReceiver {
 public:
  Animation();

  const AnimationClip* clip = nullptr;
  std::vector<const AnimationClip*> clips;
  bool playAutomatically = true;
  WrapMode wrapMode = WrapMode::Default;

  /// Adds (or replaces) a clip under `name`.
  void AddClip(const AnimationClip* clip, std::string name);
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(m_states.size()); }
  /// The state of a clip by name; null when there is none.
  AnimationClipState* GetState(std::string_view name);
  AnimationClipState* operator[](std::string_view name) { return GetState(name); }

  /// Plays the default clip; false when there is none.
  bool Play();
  /// Plays `name` from where its time is, stopping the others on its layer; false when unknown.
  bool Play(std::string_view name);
  void Stop();
  void Stop(std::string_view name);
  /// Puts the times back at 0 (playing states keep playing).
  void Rewind();
  void Rewind(std::string_view name);
  /// Applies the playing states at their current times now.
  void Sample();
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;

  void Awake() override;
  void Start() override;
  void Update() override;

  static void Bind(Binder<Animation>& b);

 private:
  WrapMode ModeOf(const AnimationClipState& s) const;
  std::vector<AnimationClipState> m_states;
};
