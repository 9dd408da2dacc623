#include "platform/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/audio/audio_synth.h"
#include "platform/audio/mixer_library.h"
#include "platform/core/application.h"
#include "platform/core/log.h"

// --- Clips -----------------------------------------------------------------------------------

namespace {
// One clip of the game: its name is known at once, its samples once its rendering is done.
struct ClipEntry {
  std::unique_ptr<AudioClip> clip;
  // The rendering under way on a worker thread; taken (and its samples moved into `clip`) on
  // the main thread, so a clip is never written while anything reads it.
  std::future<std::optional<AudioClip>> pending;
  bool rendered = false;
  // Its length, when asked for before its samples (silent plays need nothing else).
  std::optional<size_t> frames;
};

std::map<std::string, ClipEntry, std::less<>>& ClipCache() {
  static std::map<std::string, ClipEntry, std::less<>> cache;
  return cache;
}

bool IsClipName(std::string_view name) {
  const auto& names = AudioSynth::ClipNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

ClipEntry& EntryFor(const std::string& name) {
  auto& cache = ClipCache();
  auto it = cache.find(name);
  if (it == cache.end()) {
    ClipEntry entry;
    entry.clip = std::make_unique<AudioClip>();
    entry.clip->name = name;
    it = cache.emplace(name, std::move(entry)).first;
  }
  return it->second;
}

bool Rendered(const ClipEntry& entry) {
  return !entry.clip->samples.empty() || entry.rendered;
}

// Starts rendering every clip not rendered or under way yet, side by side on worker threads.
void StartAll() {
  for (const std::string& name : AudioSynth::ClipNames()) {
    ClipEntry& entry = EntryFor(name);
    if (Rendered(entry) || entry.pending.valid()) continue;
    // Rendering is a pure function of the name (read-only tables only).
    entry.pending = std::async(std::launch::async, [name] { return AudioSynth::Render(name); });
  }
}

void Finish(ClipEntry& entry) {
  if (Rendered(entry)) return;
  std::optional<AudioClip> rendered =
      entry.pending.valid() ? entry.pending.get() : AudioSynth::Render(entry.clip->name);
  if (rendered) *entry.clip = std::move(*rendered);
  entry.rendered = true;
}
}  // namespace

const AudioClip* AudioClips::Request(std::string_view name) {
  if (!IsClipName(name)) return nullptr;
  return EntryFor(std::string(name)).clip.get();
}

const AudioClip* AudioClips::Find(std::string_view name) {
  const AudioClip* clip = Request(name);
  Wait(clip);
  return clip;
}

void AudioClips::Wait(const AudioClip* clip) {
  if (!clip) return;
  auto& cache = ClipCache();
  if (auto it = cache.find(clip->name); it != cache.end() && it->second.clip.get() == clip)
    Finish(it->second);
}

size_t AudioClips::Frames(const AudioClip* clip) {
  if (!clip) return 0;
  auto& cache = ClipCache();
  auto it = cache.find(clip->name);
  if (it == cache.end() || it->second.clip.get() != clip || Rendered(it->second))
    return clip->frames();
  ClipEntry& entry = it->second;
  if (!entry.frames) entry.frames = AudioSynth::Frames(clip->name).value_or(0);
  return *entry.frames;
}

void AudioClips::StartRendering() {
  StartAll();
}

void AudioClips::Preload() {
  StartAll();
  for (auto& [name, entry] : ClipCache())
    Finish(entry);
}

const std::vector<std::string>& AudioClips::Names() {
  return AudioSynth::ClipNames();
}

AudioClip ReadWhole(const AudioClip& clip) {
  if (!clip.streamed()) return clip;
  AudioClip whole = clip;
  whole.openStream = nullptr;
  whole.streamFrames = 0;
  whole.samples.assign(clip.streamFrames * static_cast<size_t>(clip.channels), 0);
  std::unique_ptr<AudioStream> stream = clip.openStream(true);
  stream->Read(whole.samples.data(), clip.streamFrames);
  stream->Read(whole.samples.data(), clip.streamFrames);
  return whole;
}

std::vector<uint8_t> EncodeWav(const AudioClip& streamedOrNot) {
  if (streamedOrNot.streamed()) return EncodeWav(ReadWhole(streamedOrNot));
  const AudioClip& clip = streamedOrNot;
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
    // The clip's length is all a silent play needs: an effect is not synthesised for it.
    const double seconds =
        clip.sampleRate > 0 ? double(AudioClips::Frames(&clip)) / clip.sampleRate : 0.0;
    m_ends[voice] = loop ? INFINITY : now + seconds;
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
  /// Leaves the subsystem up for SDL_Quit to end. Quitting it waits for SDL's device-watching
  /// thread, which sleeps 100 ms between looks: a start on a machine without a sound card paid
  /// that before its first frame.
  void LeaveRunning() { m_ok = false; }

 private:
  bool m_ok;
};

class MixerDevice {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kBufferFrames = 1024;  // ~23 ms: low latency for effects, no underruns
  explicit MixerDevice(const MixerLibrary& mix)
      : m_mix(mix), m_ok(mix.OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) == 0) {}
  ~MixerDevice() {
    if (m_ok) {
      m_mix.HaltChannel(-1);
      m_mix.CloseAudio();
    }
  }
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;
  bool ok() const { return m_ok; }

 private:
  const MixerLibrary& m_mix;
  bool m_ok;
};

struct ChunkDeleter {
  const MixerLibrary* mix = nullptr;
  void operator()(Mix_Chunk* c) const { mix->FreeChunk(c); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

// A streamed clip on its way to the device: the feeder thread synthesises ahead into a small
// ring, the mixer's thread copies out of it. One writer and one reader, so two counters are
// the only shared state.
class StreamRing {
 public:
  static constexpr size_t kFrames = 8192;  // ~186 ms of stereo at 44.1 kHz: 32 KB

  size_t Free() const {
    return kFrames -
           (m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
  }
  /// Feeder side: `frames` interleaved stereo frames into the free space.
  int16_t* WriteSpan(size_t& frames) {
    const size_t at = m_written.load(std::memory_order_relaxed) % kFrames;
    frames = std::min({frames, Free(), kFrames - at});
    return &m_buffer[at * 2];
  }
  void Commit(size_t frames) { m_written.fetch_add(frames, std::memory_order_release); }
  /// Mixer side: fills `out` (stereo frames), silence where the feeder has not caught up.
  void Read(int16_t* out, size_t frames) {
    size_t read = m_read.load(std::memory_order_relaxed);
    const size_t ready = m_written.load(std::memory_order_acquire) - read;
    const size_t take = std::min(frames, ready);
    for (size_t i = 0; i < take; ++i, ++read) {
      const size_t at = read % kFrames;
      out[2 * i] = m_buffer[at * 2];
      out[2 * i + 1] = m_buffer[at * 2 + 1];
    }
    std::fill(out + 2 * take, out + 2 * frames, int16_t{0});
    m_read.store(read, std::memory_order_release);
  }

 private:
  std::array<int16_t, kFrames * 2> m_buffer{};
  std::atomic<size_t> m_written{0};
  std::atomic<size_t> m_read{0};
};

struct StreamVoice {
  const AudioClip* clip;
  bool loop;
  std::unique_ptr<AudioStream> stream;  // made and read by the feeder thread only
  StreamRing ring;
};

// The mixer hands a streamed voice's channel a buffer of its silent chunk to fill.
void FillFromRing(int, void* buffer, int bytes, void* voice) {
  static_cast<StreamVoice*>(voice)->ring.Read(static_cast<int16_t*>(buffer),
                                              static_cast<size_t>(bytes) / 4);
}

// Tops up the rings of every streamed voice, a little ahead of the mixer, on a thread of its
// own: synthesis never runs on the mixer's thread, nor holds up a frame of the game.
class StreamFeeder {
 public:
  StreamFeeder() : m_thread([this] { Run(); }) {}
  ~StreamFeeder() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  void Add(StreamVoice* voice) {
    {
      std::lock_guard lock(m_mutex);
      m_voices.push_back(voice);
    }
    m_wake.notify_all();
  }
  /// After this returns the feeder no longer touches `voice`.
  void Remove(StreamVoice* voice) {
    std::lock_guard lock(m_mutex);
    std::erase(m_voices, voice);
  }

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
      for (StreamVoice* v : m_voices) {
        // The first stream of a song also measures its level, which takes a moment: its
        // ring stays silent meanwhile rather than playing at the wrong level.
        if (!v->stream) v->stream = v->clip->openStream(v->loop);
        for (size_t frames = StreamRing::kFrames; frames > 0;) {
          size_t span = frames;
          int16_t* at = v->ring.WriteSpan(span);
          if (span == 0) break;
          v->stream->Read(at, span);
          v->ring.Commit(span);
          frames -= span;
        }
      }
      // A quarter of the ring plays in ~46 ms; waking every 10 ms keeps it nearly full.
      m_wake.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<StreamVoice*> m_voices;
  bool m_quit = false;
  std::thread m_thread;
};

// Each voice takes a mixer channel of its own, so one-shots on one game channel overlap and the
// game channel's volume reaches each of them. Channels are polled for the end of a voice; the
// mixer's finished callback would run on the audio thread.
class MixerBackend final : public AudioBackend {
 public:
  static constexpr int kInitialChannels = 16;
  static constexpr int kMaxChannels = 64;

  MixerBackend() {
    std::string why;
    m_mix = MixerLibrary::Get(why);
    if (!m_mix) {
      m_error = "the sound mixer could not be loaded: " + why;
      return;
    }
    m_subsystem = std::make_unique<SdlAudioSubsystem>();
    if (!m_subsystem->ok()) {
      m_error = std::string("SDL audio did not start (") + SDL_GetError() + ")";
      return;
    }
    m_device = std::make_unique<MixerDevice>(*m_mix);
    if (!m_device->ok()) {
      m_error = std::string("no audio device opened (") + Mix_GetError() + ")";
      m_device.reset();
      m_subsystem->LeaveRunning();
      return;
    }
    m_channelVoice.assign(static_cast<size_t>(m_mix->AllocateChannels(kInitialChannels)), 0);
  }
  ~MixerBackend() override {
    // Chunks must not be freed while a channel plays them, nor rings while the mixer reads
    // them; halting a channel also drops its stream's effect.
    if (m_device) m_mix->HaltChannel(-1);
    m_feeder.reset();
    m_streams.clear();
    m_silence.reset();
    m_chunks.clear();
  }

  bool ok() const { return m_device != nullptr; }
  const std::string& error() const { return m_error; }

  const char* Name() const override { return "sdl_mixer"; }

  void Start(VoiceId voice, const AudioClip& clip, float gain, bool loop) override {
    if (clip.streamed() && CanStream(clip)) {
      StartStream(voice, clip, gain, loop);
      return;
    }
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return;
    int channel = FreeChannel();
    m_mix->Volume(channel, ToMixer(gain));
    if (m_mix->PlayChannelTimed(channel, chunk, loop ? -1 : 0, -1) < 0) {
      Debug::LogWarning(std::string("AUDIO: cannot play '") + clip.name + "': " + Mix_GetError());
      return;
    }
    m_channelVoice[static_cast<size_t>(channel)] = voice;
    m_voiceChannel[voice] = channel;
  }
  void SetGain(VoiceId voice, float gain) override {
    if (int ch = ChannelOf(voice); ch >= 0) m_mix->Volume(ch, ToMixer(gain));
  }
  void Stop(VoiceId voice) override {
    if (int ch = ChannelOf(voice); ch >= 0) {
      m_mix->HaltChannel(ch);
      Release(voice, ch);
    }
  }
  bool IsSounding(VoiceId voice) override {
    int ch = ChannelOf(voice);
    if (ch < 0) return false;
    if (m_mix->Playing(ch)) return true;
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
    // The channel has stopped, and with it the mixer's calls into the voice's ring.
    if (auto it = m_streams.find(voice); it != m_streams.end()) {
      m_feeder->Remove(it->second.get());
      m_streams.erase(it);
    }
  }
  // Streams are synthesised in the device's own format; a device that opened otherwise plays
  // the clip whole, converted like any other.
  bool CanStream(const AudioClip& clip) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    return m_mix->QuerySpec(&rate, &format, &channels) != 0 && rate == clip.sampleRate &&
           channels == 2 && clip.channels == 2 && format == AUDIO_S16SYS;
  }
  void StartStream(VoiceId voice, const AudioClip& clip, float gain, bool loop) {
    if (!m_silence) {
      // A chunk of silence, played on repeat, gives the stream a channel with its volume, its
      // halting and its polling; the ring's samples replace the silence as it is mixed.
      m_silence = ChunkPtr(
          m_mix->QuickLoad_RAW(m_silentBytes.data(), static_cast<Uint32>(m_silentBytes.size())),
          ChunkDeleter{m_mix});
      if (!m_silence) {
        Debug::LogWarning(std::string("AUDIO: cannot stream '") + clip.name +
                          "': " + Mix_GetError());
        return;
      }
    }
    if (!m_feeder) m_feeder = std::make_unique<StreamFeeder>();
    auto owned = std::make_unique<StreamVoice>();
    StreamVoice* sv = owned.get();
    sv->clip = &clip;
    sv->loop = loop;
    const int channel = FreeChannel();
    m_mix->Volume(channel, ToMixer(gain));
    if (m_mix->RegisterEffect(channel, FillFromRing, nullptr, sv) == 0) {
      Debug::LogWarning(std::string("AUDIO: cannot stream '") + clip.name + "': " + Mix_GetError());
      return;
    }
    m_streams.emplace(voice, std::move(owned));
    m_feeder->Add(sv);
    if (m_mix->PlayChannelTimed(channel, m_silence.get(), -1, -1) < 0) {
      Debug::LogWarning(std::string("AUDIO: cannot play '") + clip.name + "': " + Mix_GetError());
      m_mix->UnregisterAllEffects(channel);
      m_feeder->Remove(sv);
      m_streams.erase(voice);
      return;
    }
    if (!loop) m_mix->ExpireChannel(channel, static_cast<int>(clip.length() * 1000.0f) + 1);
    m_channelVoice[static_cast<size_t>(channel)] = voice;
    m_voiceChannel[voice] = channel;
  }
  int FreeChannel() {
    for (size_t i = 0; i < m_channelVoice.size(); ++i) {
      const int ch = static_cast<int>(i);
      if (m_channelVoice[i] == 0 && !m_mix->Playing(ch)) return ch;
      if (m_channelVoice[i] != 0 && !m_mix->Playing(ch)) {
        Release(m_channelVoice[i], ch);
        return ch;
      }
    }
    if (m_channelVoice.size() < kMaxChannels) {
      const size_t grown = std::min<size_t>(m_channelVoice.size() * 2, kMaxChannels);
      const int first = static_cast<int>(m_channelVoice.size());
      m_channelVoice.resize(static_cast<size_t>(m_mix->AllocateChannels(static_cast<int>(grown))),
                            0);
      if (first < static_cast<int>(m_channelVoice.size())) return first;
    }
    // Every channel is busy: the oldest one-shot or loop gives way.
    auto oldest = std::min_element(m_channelVoice.begin(), m_channelVoice.end());
    const int ch = static_cast<int>(oldest - m_channelVoice.begin());
    m_mix->HaltChannel(ch);
    Release(*oldest, ch);
    return ch;
  }
  Mix_Chunk* ChunkFor(const AudioClip& clip) {
    auto it = m_chunks.find(&clip);
    if (it != m_chunks.end()) return it->second.get();
    // The mixer converts a WAVE image to the device's format as it loads it.
    // (A streamed clip that gets here is read whole first.)
    std::vector<uint8_t> wav = EncodeWav(clip);
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    ChunkPtr chunk(rw ? m_mix->LoadWAV_RW(rw, 1) : nullptr, ChunkDeleter{m_mix});
    if (!chunk) {
      Debug::LogWarning(std::string("AUDIO: cannot load '") + clip.name + "': " + Mix_GetError());
      return nullptr;
    }
    return m_chunks.emplace(&clip, std::move(chunk)).first->second.get();
  }

  const MixerLibrary* m_mix = nullptr;
  std::unique_ptr<SdlAudioSubsystem> m_subsystem;
  std::unique_ptr<MixerDevice> m_device;
  std::string m_error;
  std::map<const AudioClip*, ChunkPtr> m_chunks;
  std::vector<VoiceId> m_channelVoice;  // per mixer channel; 0: free
  std::map<VoiceId, int> m_voiceChannel;
  std::array<uint8_t, 4096> m_silentBytes{};
  ChunkPtr m_silence;
  std::map<VoiceId, std::unique_ptr<StreamVoice>> m_streams;
  std::unique_ptr<StreamFeeder> m_feeder;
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
      return;
    }
    Debug::LogWarning("AUDIO: " + mixer->error() + "; the game plays without sound");
  }
  m_backend = std::make_unique<SilentBackend>();
  m_silent = true;
}

VoiceId AudioSystem::StartVoice(const AudioClip& clip, int channel, float gain, bool loop,
                                bool oneShot) {
  // A clip asked for early may still be rendering: the first play of it waits for it. The
  // silent backend reads no samples.
  if (!m_silent) AudioClips::Wait(&clip);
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
  // Only asked for: the clip renders in the background while the scene loads and plays.
  const AudioClip* clip = AudioClips::Request(j.get<std::string>());
  if (!clip) ctx.Fail("unknown audio clip '" + j.get<std::string>() + "'");
  return detail::Constant(clip);
}

REGISTER_COMPONENT(AudioSource);
