#pragma once
// Sound: the game's sound-effect player, with its table of effect ids, and the clip holders laid
// out with the scenes.
//
// Three channels: `audioSource` for clicks and most effects, `loopAudioSource` for the looping
// effects, `audioSourceStar` for the level-complete stars (so they overlap the other effects).
// Clips always play as one-shots, so effects overlap on a channel. The sound switch works by
// muting the three channels: an effect played while the switch is off is silent, and switching
// back on does not play it late.
//
// The switch lives in the secure store under "sound_enabled" (true when never stored).
// `instance` is the latest Sound to wake; it is cleared when that one is destroyed.

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"

class Sound : public Component {
 public:
  enum class Button { Default = 0 };

  /// Effect ids; the clip of an id is otherClips[id]. The game plays every effect at volume 1.
  enum class Others {
    Shoot = 0,             // the thrower launches a grenade
    ExplosionGrenade = 1,  // a grenade, an arrow box or a bomb detonates
    ExplosionMissile = 2,  // the rocket detonates
    Pause = 3,             // not played by the game
    Win = 4,               // an attempt is won
    Fail = 5,              // an attempt is lost
    arrowFly = 6,          // an arrow box starts flying
    enemyDie = 7,          // a blast kills an enemy
    Coins = 8,             // a coin-fly object arrives
    UseItem = 9,           // an in-level booster is used
    Star = 10,             // a star pops on the level-complete dialog (PlayStar)
    FlyMissile = 11,       // the rocket booster launches its rocket
  };
  static constexpr int kOthersCount = 12;

  static inline Sound* instance = nullptr;

  // Editor fields.
  Ref<AudioSource> audioSource;
  Ref<AudioSource> loopAudioSource;
  Ref<AudioSource> audioSourceStar;
  std::vector<const AudioClip*> buttonClips;  // indexed by Sound::Button
  std::vector<const AudioClip*> otherClips;   // indexed by Sound::Others

  static void Bind(Binder<Sound>& b);

  /// The sound switch.
  static bool IsEnabled();
  /// Stores the switch and saves at once: a switch the player flips is kept even if the game
  /// is killed right after.
  static void Store(bool enabled);
  static bool IsMuted() { return !IsEnabled(); }
  /// Stores the switch, then UpdateSetting(). (This hides Component::SetEnabled, which enables
  /// the component; call that through a Component pointer.)
  void SetEnabled(bool enabled);
  /// Mutes the three channels when the switch is off, unmutes them when it is on.
  void UpdateSetting();

  /// buttonClips[type] once on audioSource, at its current volume.
  void PlayButton(Button type);
  /// Sets audioSource's volume (0..1) to `volume`, then plays otherClips[type] once on it.
  void Play(Others type, float volume);
  /// The same on audioSourceStar.
  void PlayStar(Others type, float volume);
  /// The same on loopAudioSource (still a one-shot).
  void PlayLooping(Others type, float volume);
  void StopLooping();
  /// `clip` once on audioSource.
  void Play(const AudioClip* clip);
  /// Starts `channel` when the switch is on.
  void Play(AudioSource* channel);

  void Awake() override;
  void Start() override { UpdateSetting(); }
  void OnDestroy() override;

  static constexpr const char* kSettingKey = "sound_enabled";

 private:
  const AudioClip* OtherClip(Others type) const;
  void PlayOn(const Ref<AudioSource>& channel, Others type, float volume);
};

/// A list of button clips laid out with a scene; no behaviour of its own.
class ButtonSound : public Component {
 public:
  std::vector<const AudioClip*> audioClips;
  static void Bind(Binder<ButtonSound>& b) { b.Field("audioClips", &ButtonSound::audioClips); }
};

/// A list of effect clips laid out with a scene; no behaviour of its own.
class OtherSound : public Component {
 public:
  std::vector<const AudioClip*> audioClips;
  static void Bind(Binder<OtherSound>& b) { b.Field("audioClips", &OtherSound::audioClips); }
};

template <>
struct EnumNames<Sound::Button> {
  static constexpr const char* const kNames[] = {"Default"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 1;
};

template <>
struct EnumNames<Sound::Others> {
  static constexpr const char* const kNames[] = {
      "Shoot", "ExplosionGrenade", "ExplosionMissile", "Pause", "Win",
      "Fail",  "arrowFly",         "enemyDie",         "Coins", "UseItem",
      "Star",  "FlyMissile"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = Sound::kOthersCount;
};
