/*
 * Checks sound from the clips to the device. The clips are rendered and measured for loudness,
 * length and a smooth loop. AudioSource channels then run on the silent backend, which keeps a
 * list of plays and times the voices, so volume, mute, looping and stopping can be read back
 * without hardware. The last tests switch AudioSystem to the device backend, with SDL's driver
 * chosen through the environment, and put the silent one back when a device was opened.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>

#include "platform/audio/audio_synth.h"
#include "platform/audio/mixer_library.h"
#include "platform/core/log.h"
#include "support/harness.h"

namespace {
// --- The clips -----------------------------------------------------------------------------

struct Level {
  int peak = 0;       // largest |sample|
  int flatRun = 0;    // longest run of consecutive samples at or beyond 99% of full scale
  double rms = 0;     // 0..1
  double endRms = 0;  // over the last 20 ms
};

// Takes the levels in one pass over the interleaved samples, so in stereo the left and right of
// one frame are neighbours in flatRun. The clip must hold samples, since both means divide by a
// sample count.
Level Measure(const AudioClip& c) {
  Level l;
  double sum = 0, endSum = 0;
  int run = 0;
  // 882 frames are 20 ms at 44100 Hz (0.02 * 44100), times the channels for interleaved samples.
  // The min keeps the unsigned subtraction from wrapping when a clip is shorter: endFrom is then 0
  // and endRms covers the whole clip.
  const size_t endFrom = c.samples.size() - std::min(c.samples.size(), size_t(882) * c.channels);
  for (size_t i = 0; i < c.samples.size(); ++i) {
    const int a = std::abs(int(c.samples[i]));
    l.peak = std::max(l.peak, a);
    // 99% of 32767 is 32439.3, so 32440 is the first whole sample value beyond it. A lower sample
    // resets the run.
    run = a >= 32440 ? run + 1 : 0;
    l.flatRun = std::max(l.flatRun, run);
    sum += double(c.samples[i]) * c.samples[i];
    if (i >= endFrom) endSum += double(c.samples[i]) * c.samples[i];
  }
  l.rms = std::sqrt(sum / c.samples.size()) / 32768;
  l.endRms = std::sqrt(endSum / (c.samples.size() - endFrom)) / 32768;
  return l;
}

TEST(AudioClips, EveryNameTheGamePlaysHasAClipThatIsHeardAndNeverClips) {
  struct Case {
    const char* name;
    bool music;
  };
  const Case cases[] = {
      {"Shoot", false},
      {"ExplosionGrenade", false},
      {"ExplosionMissile", false},
      {"Pause", false},
      {"Win", false},
      {"Fail", false},
      {"arrowFly", false},
      {"enemyDie", false},
      {"Coins", false},
      {"UseItem", false},
      {"Star", false},
      {"FlyMissile", false},
      {"Click", false},
      {"Lurch", false},
      {"Music_Home", true},
      {"Music_Main1", true},
      {"Music_Main2", true},
      {"Music_Main3", true},
  };
  std::set<float> musicLengths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AudioClip* found = AudioClips::Find(c.name);
    ASSERT_NE(found, nullptr);
    // Music streams as it plays: measured here as a pass of the loop sounds on repeat.
    EXPECT_EQ(found->streamed(), c.music);
    EXPECT_EQ(found->samples.empty(), c.music) << "music is never held whole";
    // A streamed clip has no samples of its own, so the levels are taken from this full copy, for
    // effects and music alike.
    const AudioClip whole = ReadWhole(*found);
    const AudioClip* clip = &whole;
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, 44100);
    const Level l = Measure(*clip);
    EXPECT_GT(l.peak, 0.5 * 32767) << "too quiet";
    EXPECT_LT(l.peak, 0.95 * 32767) << "no headroom";
    EXPECT_LE(l.flatRun, 1) << "clipped";
    EXPECT_GT(l.rms, 0.03) << "mostly silence";
    if (c.music) {
      EXPECT_EQ(clip->channels, 2);
      EXPECT_TRUE(clip->loop);
      EXPECT_GE(clip->length(), 8.0f);
      EXPECT_LE(clip->length(), 20.0f);
      // A loop that faded out at its end would dip at every repeat.
      EXPECT_GT(l.endRms, 0.1 * l.rms);
      // The wrap from the last frame to the first is no bigger a step than the loop takes
      // anywhere inside itself (note tails and echoes carry across the seam).
      int inside = 0, seam = 0;
      // Samples are interleaved, so frame i of channel ch is at 2 * i + ch, and each step compares
      // a channel with itself. The seam is the step from frame n - 1 back to frame 0.
      const size_t n = clip->frames();
      for (int ch = 0; ch < 2; ++ch) {
        for (size_t i = 1; i < n; ++i)
          inside = std::max(inside,
                            std::abs(clip->samples[2 * i + ch] - clip->samples[2 * (i - 1) + ch]));
        seam = std::max(seam, std::abs(clip->samples[ch] - clip->samples[2 * (n - 1) + ch]));
      }
      EXPECT_LE(seam, inside);
      musicLengths.insert(clip->length());
    } else {
      EXPECT_EQ(clip->channels, 1);
      EXPECT_FALSE(clip->loop);
      EXPECT_GT(clip->length(), 0.03f);
      EXPECT_LT(clip->length(), 2.0f);
      // Effects end in silence rather than being cut off.
      EXPECT_EQ(clip->samples.back(), 0);
    }
  }
  // Each loop has its own tempo, so no two are the same length.
  EXPECT_EQ(musicLengths.size(), 4u);
  // Each row was found above, so equal counts mean that the table lists every clip: a new clip
  // needs a row here.
  EXPECT_EQ(AudioClips::Names().size(), std::size(cases));
  EXPECT_EQ(AudioClips::Find("NoSuchClip"), nullptr);
}

TEST(AudioClips, SynthesisIsDeterministicAndCached) {
  const AudioClip* cached = AudioClips::Find("Music_Main3");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(AudioClips::Find("Music_Main3"), cached);
  std::optional<AudioClip> again = AudioSynth::Render("Music_Main3");
  ASSERT_TRUE(again);
  EXPECT_EQ(ReadWhole(*again).samples, ReadWhole(*cached).samples);
  // A stream that does not loop plays one pass, then silence.
  std::unique_ptr<AudioStream> once = cached->openStream(false);
  // The second buffer starts as ones, so the zeros checked below must have been written by Read.
  // Read counts frames, and a stereo frame takes two samples, hence the sizes of twice the frames.
  std::vector<int16_t> pass(cached->frames() * 2), after(2048 * 2, 1);
  once->Read(pass.data(), cached->frames());
  once->Read(after.data(), 2048);
  EXPECT_TRUE(std::any_of(pass.begin(), pass.end(), [](int16_t v) { return v != 0; }));
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t v) { return v == 0; }));
}

// A silent play times a clip by its length alone: the length must be what rendering gives, and
// asking for it renders nothing.
TEST(AudioClips, EveryClipsLengthIsKnownWithoutRenderingIt) {
  for (const std::string& name : AudioClips::Names()) {
    const std::optional<AudioClip> rendered = AudioSynth::Render(name);
    ASSERT_TRUE(rendered) << name;
    // An unknown length comes back as an empty optional, which equals no number, so it fails here
    // too.
    EXPECT_EQ(AudioSynth::Frames(name), rendered->frames()) << name;
  }
  EXPECT_FALSE(AudioSynth::Frames("NoSuchClip"));
}

TEST(AudioClips, WaveEncodingHasTheRiffHeaderAndEverySample) {
  const AudioClip* clip = AudioClips::Find("Click");
  ASSERT_NE(clip, nullptr);
  std::vector<uint8_t> wav = EncodeWav(*clip);
  ASSERT_EQ(wav.size(), 44 + clip->samples.size() * 2);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[22], 1);   // channels
  EXPECT_EQ(wav[34], 16);  // bits per sample
  const int16_t firstLoud = clip->samples[100];
  // The header is 44 bytes and a sample takes two, so sample 100 starts at 44 + 200, low byte
  // first. The cast to int16_t brings back the sign of a negative sample.
  EXPECT_EQ(int16_t(wav[44 + 200] | (wav[44 + 201] << 8)), firstLoud);
}

// --- Channels on the silent backend ------------------------------------------------------

class AudioSourceTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, in the order declared, so the harness is up
  // before the object is created. The harness is also the first member and so the last destroyed.
  AudioSourceTest() {
    GameObject* o = GameObject::Create("Effects");
    source = o->AddComponent<AudioSource>();
  }
  AudioSystem& audio() { return AudioSystem::Get(); }
  std::vector<VoiceInfo> Voices() { return audio().SoundingVoices(); }

  GameHarness game;
  AudioSource* source;
  const AudioClip* shoot = AudioClips::Find("Shoot");               // 0.32 s
  const AudioClip* missile = AudioClips::Find("ExplosionMissile");  // 1.5 s
};

TEST_F(AudioSourceTest, HeadlessRunsUseTheSilentBackendAndRecordEveryPlay) {
  EXPECT_TRUE(audio().isSilent());
  EXPECT_STREQ(audio().backendName(), "silent");
  game.Seconds(0.5);
  source->SetVolume(0.8f);
  // Recorded at 0.8 * 0.5 = 0.4. An entry keeps the state at the moment of its play: the mute that
  // follows marks the second entry and leaves this one audible.
  source->PlayOneShot(shoot, 0.5f);
  source->SetMute(true);
  source->SetClip(missile);
  source->SetLoop(true);
  source->Play();

  const auto& played = audio().played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].clip, "Shoot");
  EXPECT_EQ(played[0].channel, source->channelId());
  EXPECT_NE(source->channelId(), 0);
  EXPECT_EQ(played[0].source, "Effects");
  EXPECT_FLOAT_EQ(played[0].volume, 0.4f);
  EXPECT_FALSE(played[0].muted);
  EXPECT_TRUE(played[0].oneShot);
  EXPECT_TRUE(played[0].audible());
  EXPECT_NEAR(played[0].time, 0.5, 1.0 / 60);
  EXPECT_EQ(played[1].clip, "ExplosionMissile");
  EXPECT_TRUE(played[1].muted);
  EXPECT_FALSE(played[1].audible());
  EXPECT_FALSE(played[1].oneShot);
  EXPECT_TRUE(played[1].loop);

  audio().ClearPlayed();
  EXPECT_TRUE(audio().played().empty());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnRealTimeEvenWhileTheGameIsPaused) {
  Time::SetTimeScale(0);
  source->PlayOneShot(missile);
  // On the real clock the blast starts at 0 and the shots at 0.1 s. At 0.5 s the shots are over
  // (0.1 + 0.32 = 0.42), and at 1.6 s the blast is too.
  game.Seconds(0.1);
  source->PlayOneShot(shoot);
  source->PlayOneShot(shoot);
  EXPECT_EQ(Voices().size(), 3u);
  EXPECT_TRUE(source->isSounding());
  EXPECT_FALSE(source->isPlaying()) << "one-shots are not the channel's main clip";
  game.Seconds(0.4);  // the shots (0.32 s) are over, the blast (1.5 s) is not
  ASSERT_EQ(Voices().size(), 1u);
  EXPECT_EQ(Voices()[0].clip, "ExplosionMissile");
  game.Seconds(1.1);
  EXPECT_TRUE(Voices().empty());
  EXPECT_FALSE(source->isSounding());
}

TEST_F(AudioSourceTest, MuteAndVolumeReachEverythingAlreadySounding) {
  source->SetClip(missile);
  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(missile, 0.5f);
  source->SetVolume(0.6f);
  // A voice's gain is its own scale times the channel volume: 0.5 * 0.6 = 0.3 for the one-shot and
  // 1 * 0.6 for the main clip, though both started before the volume was set.
  for (const VoiceInfo& v : Voices())
    EXPECT_FLOAT_EQ(v.gain, v.oneShot ? 0.3f : 0.6f);
  source->SetMute(true);
  source->PlayOneShot(shoot);
  // Muting stops no voice: all three are still there at gain 0, with the shot that was started
  // while muted, and unmuting brings them back.
  auto voices = Voices();
  ASSERT_EQ(voices.size(), 3u);
  for (const VoiceInfo& v : voices)
    EXPECT_EQ(v.gain, 0.0f) << v.clip;
  source->SetMute(false);
  for (const VoiceInfo& v : Voices())
    EXPECT_GT(v.gain, 0.0f) << v.clip;
  // Out-of-range volumes are clamped.
  source->SetVolume(-1);
  EXPECT_EQ(source->volume(), 0.0f);
  source->SetVolume(3);
  EXPECT_EQ(source->volume(), 1.0f);
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipLoopsItAndStopEndsOneShotsToo) {
  source->SetClip(shoot);
  source->Play();
  source->Play();
  EXPECT_EQ(Voices().size(), 1u) << "Play replaces the main clip";
  game.Seconds(0.5);
  EXPECT_FALSE(source->isPlaying()) << "a clip that does not loop ends";

  source->SetLoop(true);
  source->Play();
  source->PlayOneShot(missile);
  game.Seconds(3);
  EXPECT_TRUE(source->isPlaying());
  // The first blast (1.5 s) ended during the 3 s, so another is started to give Stop a one-shot to
  // end beside the loop.
  source->PlayOneShot(missile);
  source->Stop();
  EXPECT_FALSE(source->isSounding());
  EXPECT_TRUE(Voices().empty());
}

TEST_F(AudioSourceTest, DestroyingOrDisablingTheChannelSilencesIt) {
  source->SetClip(missile);
  source->SetLoop(true);
  source->Play();
  GameObject* other = GameObject::Create("Other");
  auto* second = other->AddComponent<AudioSource>();
  second->PlayOneShot(missile);
  EXPECT_NE(second->channelId(), source->channelId());
  ASSERT_EQ(Voices().size(), 2u);
  // One channel is disabled and the other destroyed with its object, so each way of silencing is
  // tested by a voice of its own.
  static_cast<Component*>(source)->SetEnabled(false);
  Destroy(other);
  game.Frame();
  EXPECT_TRUE(Voices().empty());
}

// --- Template fields ---------------------------------------------------------------------

TEST(AudioSourceTemplate, ClipsAreNamedAndBadValuesNameTheField) {
  GameHarness game;
  const Template* t = TestTemplate(
      R"({"components": [{"type": "AudioSource", "clip": "Win", "volume": 0.25, "loop": true,
                          "mute": true}]})");
  ASSERT_NE(t, nullptr);
  auto* s = Instantiate(t)->GetComponent<AudioSource>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->clip(), AudioClips::Find("Win"));
  EXPECT_FLOAT_EQ(s->volume(), 0.25f);
  EXPECT_TRUE(s->loop());
  EXPECT_TRUE(s->mute());

  struct Bad {
    const char* json;
    const char* error;
  };
  // A volume out of range is refused in a template, while SetVolume clamps it.
  const Bad bad[] = {
      {R"({"components": [{"type": "AudioSource", "clip": "Boing"}]})",
       "/components/0/clip: unknown audio clip 'Boing'"},
      {R"({"components": [{"type": "AudioSource", "clip": 3}]})",
       "/components/0/clip: expected the name of an audio clip"},
      {R"({"components": [{"type": "AudioSource", "volume": 1.5}]})",
       "/components/0/volume: expected a volume from 0 to 1"},
  };
  for (const Bad& b : bad)
    EXPECT_NE(TemplateError(b.json).find(b.error), std::string::npos) << TemplateError(b.json);
}

// --- The device backend ------------------------------------------------------------------

// The mixer the device backend opened.
const MixerLibrary& Mixer() {
  std::string error;
  const MixerLibrary* mix = MixerLibrary::Get(error);
  // The function returns a reference, so it cannot leave through ASSERT: the failure is recorded
  // and an empty library returned. That one is static so the reference stays valid after the call.
  if (!mix) ADD_FAILURE() << error;
  static const MixerLibrary none;
  return mix ? *mix : none;
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    // The old value is copied into a string, because setenv may invalidate the pointer from
    // getenv. An empty m_old means the variable was not set, and the destructor then removes it.
    // The name is kept as a pointer and must outlive the object.
    if (const char* old = std::getenv(name)) m_old = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(AudioDevice, NoDeviceMeansSilenceAndOneLogLineNeverACrash) {
  GameHarness game;
  ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  // Starts capturing before the backend is selected, since that call is what logs the line counted
  // below.
  LogCapture log;
  AudioSystem& audio = AudioSystem::Get();
  audio.SelectBackend(true);
  EXPECT_TRUE(audio.isSilent());
  EXPECT_EQ(log.Count("AUDIO:"), 1) << (log.Lines().empty() ? "" : log.Lines()[0]);
  auto* s = GameObject::Create()->AddComponent<AudioSource>();
  s->PlayOneShot(AudioClips::Find("Coins"));
  EXPECT_EQ(audio.played().size(), 1u);
}

// A system without the mixer library plays like one without a sound card, and says which it is.
TEST(AudioDevice, AMissingMixerLibraryMeansSilenceAndALogLineNamingIt) {
  if (!MixerLibrary::OpenedAtRunTime()) GTEST_SKIP() << "the mixer is linked into this build";
  GameHarness game;
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");  // a device that would open
  MixerLibrary::SetFileForTesting("libgrenadier-no-such-mixer.so.0");
  LogCapture log;
  AudioSystem& audio = AudioSystem::Get();
  audio.SelectBackend(true);
  // Comes before the ASSERT below, which would leave the test at once with the missing file's name
  // still in force for later tests.
  MixerLibrary::SetFileForTesting("");
  EXPECT_TRUE(audio.isSilent());
  ASSERT_EQ(log.Count("AUDIO:"), 1);
  EXPECT_TRUE(log.Contains("libgrenadier-no-such-mixer.so.0")) << log.Lines()[0];
  EXPECT_TRUE(log.Contains("without sound")) << log.Lines()[0];
  auto* s = GameObject::Create()->AddComponent<AudioSource>();
  s->PlayOneShot(AudioClips::Find("Coins"));
  EXPECT_EQ(audio.played().size(), 1u);
  // The real library is still found afterwards.
  audio.SelectBackend(true);
  EXPECT_FALSE(audio.isSilent()) << "the dummy audio driver did not open";
  audio.SelectBackend(false);
}

// SDL's "dummy" driver opens a device that plays nowhere, so the mixer path runs for real.
TEST(AudioDevice, TheMixerPlaysMutesAndStopsVoicesOnItsChannels) {
  GameHarness game;
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  AudioSystem& audio = AudioSystem::Get();
  audio.SelectBackend(true);
  ASSERT_FALSE(audio.isSilent()) << "the dummy audio driver did not open";
  EXPECT_STREQ(audio.backendName(), "sdl_mixer");
  auto* s = GameObject::Create()->AddComponent<AudioSource>();
  s->SetClip(AudioClips::Find("Music_Home"));
  s->SetLoop(true);
  s->Play();
  // With the looping song these make 21 voices, so the mixer has to be given more channels. The
  // counts below hold only while the 1.5 s blasts are still sounding.
  for (int k = 0; k < 20; ++k)  // more than the mixer's first 16 channels
    s->PlayOneShot(AudioClips::Find("ExplosionMissile"));
  EXPECT_EQ(Mixer().Playing(-1), 21);
  EXPECT_TRUE(s->isPlaying());
  s->SetMute(true);
  // An argument of -1 asks without changing anything: the number of channels here, and a channel's
  // volume below.
  for (int ch = 0; ch < Mixer().AllocateChannels(-1); ++ch)
    if (Mixer().Playing(ch)) {
      EXPECT_EQ(Mixer().Volume(ch, -1), 0) << "channel " << ch;
    }
  s->SetMute(false);
  s->SetVolume(0.5f);
  int loud = 0;
  // A volume of 0.5 is half of the mixer's maximum. Counting the channels at that level shows that
  // it reached the song and all 20 one-shots.
  for (int ch = 0; ch < Mixer().AllocateChannels(-1); ++ch)
    if (Mixer().Playing(ch) && Mixer().Volume(ch, -1) == MIX_MAX_VOLUME / 2) ++loud;
  EXPECT_EQ(loud, 21);
  s->Stop();
  EXPECT_EQ(Mixer().Playing(-1), 0);
  EXPECT_FALSE(s->isSounding());
  audio.SelectBackend(false);
  EXPECT_TRUE(audio.isSilent());
}
// Music reaches the device through its stream: what the mixer sends out is the song, at the
// channel's volume, and stopping the channel silences it.
std::atomic<int> g_loudest{0};
// The mixer calls this on its audio thread with each finished buffer, hence the atomic. It stores
// the peak of the latest buffer and not a running maximum, so the value falls back to 0 once the
// output is silent.
void Listen(void*, Uint8* stream, int bytes) {
  const auto* s = reinterpret_cast<const int16_t*>(stream);
  int loudest = 0;
  for (int i = 0; i < bytes / 2; ++i)
    loudest = std::max(loudest, std::abs(int(s[i])));
  g_loudest.store(loudest);
}

TEST(AudioDevice, StreamedMusicIsHeardAndStopsWithItsChannel) {
  GameHarness game;
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  AudioSystem& audio = AudioSystem::Get();
  audio.SelectBackend(true);
  ASSERT_FALSE(audio.isSilent()) << "the dummy audio driver did not open";
  Mixer().SetPostMix(Listen, nullptr);
  auto* s = GameObject::Create()->AddComponent<AudioSource>();
  s->SetClip(AudioClips::Find("Music_Main1"));
  s->SetLoop(true);
  // Up to ten seconds: the song is synthesised as it plays, on a feeder thread, and under the
  // sanitizers on a busy machine its first loud note has come out after more than three.
  auto waitFor = [](auto done) {
    // 1000 waits of 10 ms make the ten seconds, and the loop ends as soon as the condition holds.
    for (int i = 0; i < 1000 && !done(); ++i)
      SDL_Delay(10);
    return done();
  };
  s->Play();
  EXPECT_TRUE(waitFor([] { return g_loudest.load() > 3000; })) << "no music came out";
  // The value also starts at 0, so only after the wait for more than 3000 does a 0 show that Stop
  // silenced the song.
  s->Stop();
  EXPECT_TRUE(waitFor([] { return g_loudest.load() == 0; })) << "the music went on";
  // The callback is taken out while the device is still open, before the backend changes.
  Mixer().SetPostMix(nullptr, nullptr);
  audio.SelectBackend(false);
}
}  // namespace
