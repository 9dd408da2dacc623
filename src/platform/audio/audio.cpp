#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <future>

#include "platform/core/application.h"
#include "platform/audio/audio_synth.h"
#include "platform/core/log.h"

// --- Clips -----------------------------------------------------------------------------------

namespace {
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& ClipCache() {
  static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> cache;
  return cache;
}
}  // namespace

const AudioClip* AudioClips::Find(std::string_view name) {
  auto& cache = ClipCache();
  // The window renders every clip the first time one is asked for, all at once and side by
  // side, so start-up pays for synthesis once and no later effect waits for it. Headless runs
  // render only what they use.
  static bool preloaded = false;
  if (!preloaded && !Application::isHeadless()) {
    preloaded = true;
    Preload();
  }
  if (auto it = cache.find(name); it != cache.end()) return it->second.get();
  std::optional<AudioClip> clip = AudioSynth::Render(name);
  if (!clip) return nullptr;
  auto owned = std::make_unique<AudioClip>(std::move(*clip));
  const AudioClip* raw = owned.get();
  cache.emplace(std::string(name), std::move(owned));
  return raw;
}

void AudioClips::Preload() {
  auto& cache = ClipCache();
  std::vector<std::string> missing;
  for (const std::string& name : Names())
    if (!cache.count(name)) missing.push_back(name);
  // Rendering a clip is a pure function of its name (read-only tables only), so clips render on
  // worker threads; the cache is filled here, on the calling thread, after each one is done.
  std::vector<std::future<std::optional<AudioClip>>> jobs;
  for (const std::string& name : missing)
    jobs.push_back(std::async(std::launch::async, [name] { return AudioSynth::Render(name); }));
  for (size_t i = 0; i < jobs.size(); ++i)
    if (std::optional<AudioClip> clip = jobs[i].get())
      cache.emplace(missing[i], std::make_unique<AudioClip>(std::move(*clip)));
}

const std::vector<std::string>& AudioClips::Names() {
  return AudioSynth::ClipNames();
}

std::vector<uint8_t> EncodeWav(const AudioClip& clip) {
  const uint32_t dataBytes = static_cast<uint32_t>(clip.samples.size() * 2);
  const uint32_t channels = static_cast<uint32_t>(clip.channels);
  const uint32_t rate = static_cast<uint32_t>(clip.sampleRate);
  std::vector<uint8_t> out(44 + dataBytes);
  size_t at = 0;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out[at++] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i)
      out[at++] = static_cast<uint8_t>(t[i]);
  };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(channels, 2);
  put(rate, 4);
  put(rate * channels * 2, 4);
  put(channels * 2, 2);
  put(16, 2);
  tag("data");
  put(dataBytes, 4);
  for (int16_t s : clip.samples)
    put(static_cast<uint16_t>(s), 2);
  return out;
}

bool WriteWav(const AudioClip& clip, const std::string& path) {
  std::vector<uint8_t> bytes = EncodeWav(clip);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// --- Backends --------------------------------------------------------------------------------

namespace {
// Plays nothing, but knows when a voice would have ended, on the engine's real-time clock.
class SilentBackend final : public AudioBackend {
 public:
  const char* Name() const override { return "silent"; }
  void Start(VoiceId voice, const AudioClip& clip, float, bool loop) override {
    const double now = Time::realtimeSinceStartupAsDouble();
    m_ends[voice] = loop ? INFINITY : now + clip.length();
  }
  void SetGain(VoiceId, float) override {}
  void Stop(VoiceId voice) override { m_ends.erase(voice); }
  bool IsSounding(VoiceId voice) override {
    auto it = m_ends.find(voice);
    if (it == m_ends.end()) return false;
    if (Time::realtimeSinceStartupAsDouble() < it->second) return true;
    m_ends.erase(it);
    return false;
  }

 private:
  std::map<VoiceId, double> m_ends;
};

// RAII for SDL's audio subsystem, which SDL counts: each successful init is paired with a quit.
class SdlAudioSubsystem {
 public:
  SdlAudioSubsystem() : m_ok(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~SdlAudioSubsystem() {
    if (m_ok) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioSubsystem(const SdlAudioSubsystem&) = delete;
  SdlAudioSubsystem& operator=(const SdlAudioSubsystem&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

class MixerDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kBufferFrames = 1024;  // ~23 ms: low latency for effects, no underruns
  MixerDevice() : m_ok(Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) == 0) {}
  ~MixerDevice() {
    if (m_ok) {
      Mix_HaltChannel(-1);
      Mix_CloseAudio();
    }
  }
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

struct ChunkDeleter {
  void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// Each voice takes a mixer channel of its own, so one-shots on one game channel overlap and the
// game channel's volume reaches each of them. Channels are polled for the end of a voice; the
// mixer's finished callback would run on the audio thread.
class MixerBackend final : public AudioBackend {
 public:
  static constexpr int kInitialChannels = 16;
  static constexpr int kMaxChannels = 64;

  MixerBackend() {
    if (!m_subsystem.ok()) {
      m_error = std::string("SDL audio did not start (") + SDL_GetError() + ")";
      return;
    }
    m_device = std::make_unique<MixerDevice>();
    if (!m_device->ok()) {
      m_error = std::string("no audio device opened (") + Mix_GetError() + ")";
      m_device.reset();
      return;
    }
    m_channelVoice.assign(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
  }
  ~MixerBackend() override {
    // Chunks must not be freed while a channel plays them.
    if (m_device) Mix_HaltChannel(-1);
    m_chunks.clear();
  }

  bool ok() const { return m_device != nullptr; }
  const std::string& error() const { return m_error; }

  const char* Name() const override { return "sdl_mixer"; }

  void Start(VoiceId voice, const AudioClip& clip, float gain, bool loop) override {
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    int channel = FreeChannel();
    Mix_Volume(channel, ToMixer(gain));
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
      Debug::LogWarning(std::string("AUDIO: cannot play '") + clip.name + "': " + Mix_GetError());
      return;
    }
    m_channelVoice[static_cast<size_t>(channel)] = voice;
    m_voiceChannel[voice] = channel;
  }
  void SetGain(VoiceId voice, float gain) override {
    if (int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, ToMixer(gain));
  }
  void Stop(VoiceId voice) override {
    if (int ch = ChannelOf(voice); ch >= 0) {
      Mix_HaltChannel(ch);
      Release(voice, ch);
    }
  }
  bool IsSounding(VoiceId voice) override {
    int ch = ChannelOf(voice);
    if (ch < 0) return false;
    if (Mix_Playing(ch)) return true;
    Release(voice, ch);
    return false;
  }

 private:
  static int ToMixer(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }
  int ChannelOf(VoiceId voice) const {
    auto it = m_voiceChannel.find(voice);
    return it == m_voiceChannel.end() ? -1 : it->second;
  }
  void Release(VoiceId voice, int channel) {
    m_voiceChannel.erase(voice);
    if (m_channelVoice[static_cast<size_t>(channel)] == voice)
      m_channelVoice[static_cast<size_t>(channel)] = 0;
  }
  int FreeChannel() {
    for (size_t i = 0; i < m_channelVoice.size(); ++i) {
      const int ch = static_cast<int>(i);
      if (m_channelVoice[i] == 0 && !Mix_Playing(ch)) return ch;
      if (m_channelVoice[i] != 0 && !Mix_Playing(ch)) {
        Release(m_channelVoice[i], ch);
        return ch;
      }
    }
    if (m_channelVoice.size() < kMaxChannels) {
      const size_t grown = std::min<size_t>(m_channelVoice.size() * 2, kMaxChannels);
      const int first = static_cast<int>(m_channelVoice.size());
      m_channelVoice.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(grown))), 0);
      if (first < static_cast<int>(m_channelVoice.size())) return first;
    }
    // Every channel is busy: the oldest one-shot or loop gives way.
    auto oldest = std::min_element(m_channelVoice.begin(), m_channelVoice.end());
    const int ch = static_cast<int>(oldest - m_channelVoice.begin());
    Mix_HaltChannel(ch);
    Release(*oldest, ch);
    return ch;
  }
  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    auto it = m_chunks.find(&clip);
    if (it != m_chunks.end()) return it->second.get();
    // The mixer converts a WAVE image to the device's format as it loads it.
    std::vector<uint8_t> wav = EncodeWav(clip);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    ChunkPtr chunk(rw ? Mix_LoadWAV_RW(rw, 1) : nullptr);
    if (!chunk) {
      Debug::LogWarning(std::string("AUDIO: cannot load '") + clip.name + "': " + Mix_GetError());
      return nullptr;
    }
    return m_chunks.emplace(&clip, std::move(chunk)).first->second.get();
  }

  SdlAudioSubsystem m_subsystem;
  std::unique_ptr<MixerDevice> m_device;
  std::string m_error;
  std::map<const AudioClip*, ChunkPtr> m_chunks;
  std::vector<VoiceId> m_channelVoice;  // per mixer channel; 0: free
  std::map<VoiceId, int> m_voiceChannel;
};
}  // namespace

// --- The system ------------------------------------------------------------------------------

AudioSystem::AudioSystem() : AudioSystem(!Application::isHeadless()) {}

AudioSystem::AudioSystem(bool wantDevice) {
  SelectBackend(wantDevice);
}

AudioSystem::~AudioSystem() {
  for (auto& [id, voice] : m_voices)
    m_backend->Stop(id);
}

void AudioSystem::SelectBackend(bool wantDevice) {
  if (m_backend)
    for (auto& [id, voice] : m_voices)
      m_backend->Stop(id);
  m_voices.clear();
  m_backend.reset();
  if (wantDevice) {
    auto mixer = std::make_unique<MixerBackend>();
    if (mixer->ok()) {
      m_backend = std::move(mixer);
      m_silent = false;
      // Synthesise now, so the first effect of the game does not wait for it.
      AudioClips::Preload();
      return;
    }
    Debug::LogWarning("AUDIO: " + mixer->error() + "; the game plays without sound");
  }
  m_backend = std::make_unique<SilentBackend>();
  m_silent = true;
}

VoiceId AudioSystem::StartVoice(const AudioClip& clip, int channel, float gain, bool loop,
                                bool oneShot) {
  const VoiceId id = m_nextVoice++;
  m_voices[id] = Voice{&clip, channel, gain, loop, oneShot};
  m_backend->Start(id, clip, gain, loop);
  return id;
}

void AudioSystem::SetGain(VoiceId voice, float gain) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end() || it->second.gain == gain) return;
  it->second.gain = gain;
  m_backend->SetGain(voice, gain);
}

void AudioSystem::StopVoice(VoiceId voice) {
  if (m_voices.erase(voice)) m_backend->Stop(voice);
}

bool AudioSystem::IsSounding(VoiceId voice) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end()) return false;
  if (m_backend->IsSounding(voice)) return true;
  m_voices.erase(it);
  return false;
}

void AudioSystem::Record(PlayRecord record) {
  if (m_played.size() >= kMaxRecords) m_played.erase(m_played.begin());
  m_played.push_back(std::move(record));
}

std::vector<VoiceInfo> AudioSystem::SoundingVoices() {
  BeginFrame();
  std::vector<VoiceInfo> out;
  for (auto& [id, v] : m_voices)
    out.push_back({v.clip->name, v.channel, v.gain, v.loop, v.oneShot});
  return out;
}

void AudioSystem::BeginFrame() {
  for (auto it = m_voices.begin(); it != m_voices.end();) {
    if (m_backend->IsSounding(it->first))
      ++it;
    else
      it = m_voices.erase(it);
  }
}

// --- Channels --------------------------------------------------------------------------------

void AudioSource::Bind(Binder<AudioSource>& b) {
  b.Custom("clip", [](const Json& j, LoadContext& ctx) -> Applier<AudioSource> {
    Applier<const AudioClip*> clip = FieldCodec<const AudioClip*>::Parse(j, ctx);
    return [clip](AudioSource& s, InstantiateContext& ic) { clip(s.m_clip, ic); };
  });
  b.Custom("volume", [](const Json& j, LoadContext& ctx) -> Applier<AudioSource> {
    const float v = detail::JsonFloat(j, ctx);
    if (!(v >= 0 && v <= 1)) ctx.Fail("expected a volume from 0 to 1");
    return [v](AudioSource& s, InstantiateContext&) { s.SetVolume(v); };
  });
  b.Field("mute", &AudioSource::m_mute);
  b.Field("loop", &AudioSource::m_loop);
}

AudioSystem* AudioSource::System() const {
  Engine* e = Engine::Current();
  return e ? &e->GetSystem<AudioSystem>() : nullptr;
}

void AudioSource::Awake() {
  if (AudioSystem* sys = System()) m_channel = sys->NewChannel();
}

void AudioSource::SetVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (volume == m_volume) return;
  m_volume = volume;
  PushGains();
}

void AudioSource::SetMute(bool mute) {
  if (mute == m_mute) return;
  m_mute = mute;
  PushGains();
}

void AudioSource::PushGains() {
  if (m_main == 0 && m_oneShots.empty()) return;
  AudioSystem* sys = System();
  if (!sys) return;
  if (m_main) sys->SetGain(m_main, Gain(1));
  for (const OneShot& s : m_oneShots)
    sys->SetGain(s.voice, Gain(s.scale));
}

void AudioSource::Prune() {
  AudioSystem* sys = System();
  if (!sys) return;
  if (m_main && !sys->IsSounding(m_main)) m_main = 0;
  std::erase_if(m_oneShots, [&](const OneShot& s) { return !sys->IsSounding(s.voice); });
}

void AudioSource::Play() {
  AudioSystem* sys = System();
  if (!m_clip || !sys) return;
  if (m_main) sys->StopVoice(m_main);
  sys->Record({m_clip->name, m_channel, gameObject()->name, m_volume, m_mute, false, m_loop,
               Time::realtimeSinceStartupAsDouble()});
  m_main = sys->StartVoice(*m_clip, m_channel, Gain(1), m_loop, false);
}

void AudioSource::Stop() {
  if (m_main == 0 && m_oneShots.empty()) return;
  Engine* e = Engine::Current();
  // During shutdown the audio system may already be gone; so are its voices then.
  AudioSystem* sys = e ? e->FindSystem<AudioSystem>() : nullptr;
  if (sys) {
    if (m_main) sys->StopVoice(m_main);
    for (const OneShot& s : m_oneShots)
      sys->StopVoice(s.voice);
  }
  m_main = 0;
  m_oneShots.clear();
}

void AudioSource::PlayOneShot(const AudioClip* clip, float volumeScale) {
  AudioSystem* sys = System();
  if (!clip || !sys) return;
  Prune();
  volumeScale = std::max(volumeScale, 0.0f);
  sys->Record({clip->name, m_channel, gameObject()->name, std::min(1.0f, m_volume * volumeScale),
               m_mute, true, false, Time::realtimeSinceStartupAsDouble()});
  m_oneShots.push_back(
      {sys->StartVoice(*clip, m_channel, Gain(volumeScale), false, true), volumeScale});
}

bool AudioSource::isPlaying() const {
  if (m_main == 0) return false;
  AudioSystem* sys = System();
  return sys && sys->IsSounding(m_main);
}

bool AudioSource::isSounding() const {
  if (isPlaying()) return true;
  AudioSystem* sys = System();
  if (!sys) return false;
  for (const OneShot& s : m_oneShots)
    if (sys->IsSounding(s.voice)) return true;
  return false;
}

// --- Template fields -------------------------------------------------------------------------

Applier<const AudioClip*> FieldCodec<const AudioClip*>::Parse(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return detail::Constant<const AudioClip*>(nullptr);
  if (!j.is_string()) ctx.Fail("expected the name of an audio clip");
  const AudioClip* clip = AudioClips::Find(j.get<std::string>());
  if (!clip) ctx.Fail("unknown audio clip '" + j.get<std::string>() + "'");
  return detail::Constant(clip);
}

REGISTER_COMPONENT(AudioSource);
