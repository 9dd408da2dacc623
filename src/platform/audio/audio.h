#pragma once
// Audio: clips, the channels that play them (AudioSource components) and the per-engine audio
// system behind them.
//
// Every clip is synthesised in code (platform/audio_synth.h) and found by name through
// AudioClips. A channel plays one main clip (Play, optionally looping) and any number of
// overlapping one-shots (PlayOneShot). Its volume and mute apply to everything it plays, sounds
// already under way included. Audio runs on real time: the game's time scale does not slow or
// pause it.
//
// Two backends serve the same interface: SDL_mixer when the game has a window and an audio
// device opens, and a silent backend for headless runs and machines without a device or without
// the mixer library (which is opened only when the device is, platform/audio/mixer_library.h). Both
// keep a record of every play request (PlayRecord) that tests read through
// AudioSystem::played().
//
// Main thread only; no audio callback runs game code (the mixer is polled, never called back).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/engine.h"

/// Audio synthesised as it plays: 16-bit frames of the clip's channel count, from its start.
/// Used by one thread at a time (the backend's feeder thread while it plays).
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  /// Writes the next `frames` frames (interleaved); silence once a stream that does not loop
  /// has ended.
  virtual void Read(int16_t* out, size_t frames) = 0;
};

/// Immutable audio: PCM held whole (effects), or a recipe streamed as it plays (music, which
/// would otherwise hold megabytes per loop). Library clips live for the whole process; a clip
/// made elsewhere must outlive every engine that played it.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;  // frames per second
  int channels = 1;        // 1 (mono) or 2 (interleaved stereo)
  /// The PCM of a clip held whole; empty for a streamed one.
  std::vector<int16_t> samples;
  /// Made to loop: its last frame joins its first without a seam (music loops).
  bool loop = false;
  /// A streamed clip: frames in one pass, and a maker of streams that play it from its start,
  /// looping for ever when asked to. Making a stream is cheap; the synthesis happens as it is
  /// read. The silent backend never makes one.
  size_t streamFrames = 0;
  std::function<std::unique_ptr<AudioStream>(bool loop)> openStream;

  bool streamed() const { return static_cast<bool>(openStream); }
  size_t frames() const {
    if (streamed()) return streamFrames;
    return channels > 0 ? samples.size() / channels : 0;
  }
  /// Seconds.
  float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.0f; }
};

/// The game's clips by name ("Shoot", "Win", "Click", "Lurch", "Music_Home", ...).
///
/// A clip is known by name at once (Request) and synthesised when it is first needed (Wait, which
/// every play calls), or earlier on worker threads, all side by side, once StartRendering has
/// been called (the window does so after its first frame, so start-up does not wait for
/// synthesis and effects find their clips ready; headless runs render nothing: a silent play
/// needs only a clip's length).
/// Samples are moved into place on the main thread. Pointers are stable for the process. Main
/// thread only.
class AudioClips {
 public:
  /// The clip of that name, rendered: waits for its rendering when it is still under way. Null
  /// for a name the game does not have.
  static const AudioClip* Find(std::string_view name);
  /// The clip of that name at once, its samples possibly still rendering (empty until Wait).
  /// Templates bind clips this way, so loading a scene never waits for synthesis.
  static const AudioClip* Request(std::string_view name);
  /// Makes sure `clip` (from Request or Find) is rendered; plays call it before reading samples.
  static void Wait(const AudioClip* clip);
  /// The clip's length in frames, without rendering it when it is not rendered yet (what a
  /// silent play needs). 0 for null.
  static size_t Frames(const AudioClip* clip);
  /// Starts rendering every clip not rendered yet, without waiting.
  static void StartRendering();
  /// Renders every clip not rendered yet and waits for all of them.
  static void Preload();
  /// Every clip name, in a fixed order.
  static const std::vector<std::string>& Names();
};

/// The PCM of a clip: its samples, or for a streamed clip one pass of the loop as it sounds
/// on repeat (a first pass is played and dropped, so the tails of the end ring into the start).
/// For tools, tests and devices that cannot stream.
AudioClip ReadWhole(const AudioClip& clip);

/// Encodes a clip as a RIFF/WAVE file (16-bit PCM; a streamed clip as ReadWhole gives it).
std::vector<uint8_t> EncodeWav(const AudioClip& clip);
/// Writes EncodeWav(clip) to `path`; false when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::string& path);

/// One play request, as the audio system received it.
struct PlayRecord {
  std::string clip;    // the clip's name
  int channel = 0;     // AudioSource::channelId() of the channel that played it
  std::string source;  // name of the channel's object
  float volume = 0;    // channel volume × one-shot scale at the start, 0..1 (mute not applied)
  bool muted = false;  // the channel was muted: the play was silent
  bool oneShot = false;
  bool loop = false;
  double time = 0;  // real seconds since the engine started (Time::realtimeSinceStartup)

  /// Something was heard when it started.
  bool audible() const { return !muted && volume > 0; }
};

/// A voice that is sounding now (mute applied: a muted channel's voices have gain 0).
struct VoiceInfo {
  std::string clip;
  int channel = 0;
  float gain = 0;
  bool loop = false;
  bool oneShot = false;
};

using VoiceId = uint64_t;

/// What actually makes sound. Gains are 0..1; voices end on their own when a non-looping clip
/// has played through.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  virtual void Start(VoiceId voice, const AudioClip& clip, float gain, bool loop) = 0;
  virtual void SetGain(VoiceId voice, float gain) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsSounding(VoiceId voice) = 0;
};

/// The engine's audio: picks the backend, owns the voices and keeps the play record.
/// Created on first use with Engine::Get().GetSystem<AudioSystem>().
class AudioSystem final : public EngineSystem {
 public:
  /// The device when the game has a window, else silent.
  AudioSystem();
  /// `wantDevice`: try SDL_mixer on the default audio device; when the mixer library does not
  /// load or the device does not open, play silently and log one line saying why. The silent
  /// backend never loads the mixer.
  explicit AudioSystem(bool wantDevice);
  ~AudioSystem() override;

  /// The live engine's audio system (created if needed).
  static AudioSystem& Get() { return Engine::Get().GetSystem<AudioSystem>(); }

  /// Replaces the backend (every voice stops). Tests use it to run the mixer path on SDL's
  /// "dummy" audio driver.
  void SelectBackend(bool wantDevice);
  bool isSilent() const { return m_silent; }
  const char* backendName() const { return m_backend->Name(); }

  /// Every play request since the engine started (or since ClearPlayed), oldest first. The
  /// record keeps the latest kMaxRecords requests.
  const std::vector<PlayRecord>& played() const { return m_played; }
  void ClearPlayed() { m_played.clear(); }
  static constexpr size_t kMaxRecords = 4096;
  /// The voices sounding now, in start order.
  std::vector<VoiceInfo> SoundingVoices();

  // Used by AudioSource.
  int NewChannel() { return ++m_lastChannel; }
  VoiceId StartVoice(const AudioClip& clip, int channel, float gain, bool loop, bool oneShot);
  void SetGain(VoiceId voice, float gain);
  void StopVoice(VoiceId voice);
  bool IsSounding(VoiceId voice);
  void Record(PlayRecord record);

  /// Forgets voices that have played through.
  void BeginFrame() override;

 private:
  struct Voice {
    const AudioClip* clip;
    int channel;
    float gain;
    bool loop;
    bool oneShot;
  };
  std::unique_ptr<AudioBackend> m_backend;
  bool m_silent = true;
  std::map<VoiceId, Voice> m_voices;  // ordered: start order
  VoiceId m_nextVoice = 1;
  int m_lastChannel = 0;
  std::vector<PlayRecord> m_played;
};

/// An audio channel on an object: one main clip plus overlapping one-shots, with a volume and a
/// mute that apply to all of them. Editor fields: "clip" (a clip name), "volume" (0..1), "mute",
/// "loop". The channel stops what it plays when it is disabled or destroyed.
class AudioSource final : public Component {
 public:
  static void Bind(Binder<AudioSource>& b);

  /// The clip Play() starts. Changing it leaves what is sounding alone; the next Play uses it.
  const AudioClip* clip() const { return m_clip; }
  void SetClip(const AudioClip* clip) { m_clip = clip; }
  /// 0..1 (values outside are clamped); applies at once to everything the channel plays.
  float volume() const { return m_volume; }
  void SetVolume(float volume);
  /// A muted channel plays on silently; unmuting makes what is still sounding heard again.
  bool mute() const { return m_mute; }
  void SetMute(bool mute);
  /// Whether Play() loops the clip (from the next Play on).
  bool loop() const { return m_loop; }
  void SetLoop(bool loop) { m_loop = loop; }

  /// Starts `clip()` from its beginning, replacing the main clip if it is sounding; one-shots
  /// go on. Nothing without a clip.
  void Play();
  /// Stops everything the channel plays, one-shots included.
  void Stop();
  /// Plays `clip` once at volume() × volumeScale, over whatever else sounds. Null: nothing.
  void PlayOneShot(const AudioClip* clip, float volumeScale = 1.0f);
  /// True while the main clip (Play) sounds; one-shots do not count.
  bool isPlaying() const;
  /// True while anything the channel started sounds.
  bool isSounding() const;
  /// Identifies the channel in the play record (0 before it woke).
  int channelId() const { return m_channel; }

  void Awake() override;
  void OnDisable() override { Stop(); }

 private:
  AudioSystem* System() const;
  float Gain(float scale) const { return m_mute ? 0.0f : m_volume * scale; }
  void PushGains();
  void Prune();

  const AudioClip* m_clip = nullptr;
  float m_volume = 1;
  bool m_mute = false;
  bool m_loop = false;
  int m_channel = 0;
  VoiceId m_main = 0;
  struct OneShot {
    VoiceId voice;
    float scale;
  };
  std::vector<OneShot> m_oneShots;
};

/// A clip named in a template: a string naming a library clip; null leaves it empty.
template <>
struct FieldCodec<const AudioClip*> {
  static Applier<const AudioClip*> Parse(const Json& j, LoadContext& ctx);
};
