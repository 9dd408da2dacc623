#pragma once
// Music: the background-music player and its cross-fade.
//
// A change of track (Play(type)) fades the channel down in steps of 0.2 every 0.1 s of real
// time, so it runs while the game is paused, then starts the new track: at volume 1 for Home,
// 0.5 for the others. The new clip is assigned at the start of the fade; what sounded before
// goes on fading until the channel restarts.
//
// The switch lives in the secure store under "music_enabled" (true when never stored). With it
// off, a change of track still switches currentType and the clip but leaves the channel stopped.
// `instance` is the latest Music to wake; it is cleared when that one is destroyed.

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"

class Music : public Component {
 public:
  enum class Type { None = 0, Home = 1, Main1 = 2, Main2 = 3, Main3 = 4 };

  static inline Music* instance = nullptr;

  // Editor fields.
  Ref<AudioSource> audioSource;              // the music channel
  std::vector<const AudioClip*> musicClips;  // indexed by Music::Type
  Type currentType = Type::None;

  static void Bind(Binder<Music>& b);

  /// The music switch.
  static bool IsEnabled();
  /// Stores the switch and saves at once: a switch the player flips is kept even if the game
  /// is killed right after.
  static void Store(bool enabled);
  /// Stores the switch; with `updateMusic`, UpdateSetting(). (This hides
  /// Component::SetEnabled; call that through a Component pointer.)
  void SetEnabled(bool enabled, bool updateMusic);
  /// Without a channel nothing; switch on: Play(currentType); off: stop the channel.
  void UpdateSetting();

  /// Changes track: None does nothing, nor does the type already playing; otherwise
  /// currentType and the channel's clip change and the cross-fade starts (a fade under way
  /// gives way to the new one, which goes on from the volume reached).
  void Play(Type type);
  void Play() { Play(currentType); }
  void Stop();

  /// Channel volume a track starts at.
  static float StartVolume(Type type);
  /// True while a cross-fade runs.
  bool isFading() const { return m_fading; }

  void Awake() override;
  void OnDestroy() override;
  /// A fade dies with its object's deactivation.
  void OnDisable() override {
    m_fade = 0;
    m_fading = false;
  }

  static constexpr const char* kSettingKey = "music_enabled";
  /// Fade step (volume) and its interval (seconds of real time).
  static constexpr float kFadeStep = 0.2f;
  static constexpr float kFadeInterval = 0.1f;

 private:
  Coroutine CrossFade(Type type);
  CoroutineHandle m_fade = 0;
  bool m_fading = false;
};

template <>
struct EnumNames<Music::Type> {
  static constexpr const char* const kNames[] = {"None", "Home", "Main1", "Main2", "Main3"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 5;
};
