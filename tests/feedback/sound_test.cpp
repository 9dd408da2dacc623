/*
 * Checks which channel each sound effect plays on, how the sound and music switches silence them,
 * and how one music track fades into the next. The fixture builds a Sound and a Music from their
 * templates, runs one frame so they do their first-run work, then empties the record of played
 * clips. From there a test calls the two objects, lets harness time pass, and reads the results
 * from the channels, the audio system's play record and the voices sounding. The switches are
 * stored preferences, so a Sound created later picks up a setting made through an earlier one.
 */
#include "feedback/sound.h"

#include <gtest/gtest.h>

#include <functional>

#include "feedback/music.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

namespace {
// The sound and music objects as the persistent services carry them, from their templates.
class SoundTest : public ::testing::Test {
 protected:
  // The pointers are asserted before use because the tests dereference them unchecked. The frame
  // must come before ClearPlayed, so that whatever the first run plays is not counted by a test.
  void SetUp() override {
    const Template* st = Assets::LoadTemplate("Sound");
    const Template* mt = Assets::LoadTemplate("Music");
    ASSERT_NE(st, nullptr);
    ASSERT_NE(mt, nullptr);
    sound = Instantiate(st)->GetComponent<Sound>();
    music = Instantiate(mt)->GetComponent<Music>();
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(music, nullptr);
    game.Frame();  // first run
    audio().ClearPlayed();
  }
  AudioSystem& audio() { return AudioSystem::Get(); }
  std::vector<AudioSource*> Channels() const {
    return {sound->audioSource, sound->loopAudioSource, sound->audioSourceStar};
  }
  // A muted voice can still be listed as sounding, so the gain decides whether it is heard. Every
  // voice counts, music included.
  bool AnythingHeard() {
    for (const VoiceInfo& v : audio().SoundingVoices())
      if (v.gain > 0) return true;
    return false;
  }

  GameHarness game;
  Sound* sound = nullptr;
  Music* music = nullptr;
};

TEST_F(SoundTest, TemplatesWireTheChannelsAndInstancesAndEveryEffectIdPlaysItsClip) {
  EXPECT_EQ(Sound::instance, sound);
  EXPECT_EQ(Music::instance, music);
  for (AudioSource* c : Channels())
    ASSERT_NE(c, nullptr);
  EXPECT_NE(sound->audioSource.get(), sound->audioSourceStar.get());
  ASSERT_NE(music->audioSource, nullptr);
  EXPECT_EQ(music->currentType, Music::Type::None);

  // The record is not cleared inside the loop, so after effect `id` it holds id + 1 entries: one
  // after id 0, two after id 1. A silent or doubled effect fails at its own id. The name table is
  // indexed by the enum value, so names and values must stay in the same order.
  for (int id = 0; id < Sound::kOthersCount; ++id) {
    sound->Play(static_cast<Sound::Others>(id), 1);
    ASSERT_EQ(audio().played().size(), size_t(id + 1));
    EXPECT_EQ(audio().played().back().clip, EnumNames<Sound::Others>::names[id]);
    EXPECT_EQ(audio().played().back().channel, sound->audioSource->channelId());
  }
  sound->PlayButton(Sound::Button::Default);
  EXPECT_EQ(audio().played().back().clip, "Click");

  struct Route {
    std::function<void(Sound&)> play;
    AudioSource* channel;
  };
  // All three routes play the same clip at the same volume, so the channel is the only thing that
  // tells them apart.
  const Route routes[] = {
      {[](Sound& s) { s.Play(Sound::Others::Star, 0.7f); }, sound->audioSource},
      {[](Sound& s) { s.PlayStar(Sound::Others::Star, 0.7f); }, sound->audioSourceStar},
      {[](Sound& s) { s.PlayLooping(Sound::Others::Star, 0.7f); }, sound->loopAudioSource}};
  for (const Route& r : routes) {
    r.play(*sound);
    EXPECT_EQ(audio().played().back().channel, r.channel->channelId());
    EXPECT_FLOAT_EQ(r.channel->volume(), 0.7f) << "the channel keeps the volume asked for";
  }
  // No frame has run since the star effect was played, so it is still under way, and stopping the
  // loop must not cut it off.
  sound->StopLooping();
  EXPECT_FALSE(sound->loopAudioSource->isSounding());
  EXPECT_TRUE(sound->audioSourceStar->isSounding());
}

TEST_F(SoundTest, SwitchOffMutesEveryChannelAndEffectsPlayedMeanwhileNeverSoundLater) {
  EXPECT_TRUE(Sound::IsEnabled()) << "on when never stored";
  sound->Play(Sound::Others::ExplosionMissile, 1);  // 1.5 s, already sounding
  sound->SetEnabled(false);
  // The default passed is true, so false can only come from a stored value.
  EXPECT_FALSE(CPlayerPrefs::GetBool(Sound::kSettingKey, true));
  EXPECT_TRUE(Sound::IsMuted());
  for (AudioSource* c : Channels())
    EXPECT_TRUE(c->mute());
  EXPECT_FALSE(AnythingHeard()) << "the blast under way is silenced too";

  audio().ClearPlayed();
  sound->Play(Sound::Others::Win, 1);
  sound->PlayStar(Sound::Others::Star, 1);
  sound->PlayButton(Sound::Button::Default);
  sound->PlayLooping(Sound::Others::arrowFly, 1);
  sound->Play(sound->otherClips[0]);
  // Plays made while switched off are still recorded, one for each of the five calls above, but
  // marked as not audible.
  ASSERT_EQ(audio().played().size(), 5u);
  for (const PlayRecord& r : audio().played())
    EXPECT_FALSE(r.audible()) << r.clip;
  EXPECT_FALSE(AnythingHeard());

  game.Seconds(2);  // longer than every effect above
  sound->SetEnabled(true);
  for (AudioSource* c : Channels())
    EXPECT_FALSE(c->mute());
  EXPECT_EQ(audio().played().size(), 5u) << "nothing is replayed";
  // Waiting does not end a loop, so this also requires that the looping effect begun while
  // switched off does not surface when the channels are unmuted.
  EXPECT_FALSE(AnythingHeard());
  sound->Play(Sound::Others::Coins, 1);
  EXPECT_TRUE(audio().played().back().audible());
  EXPECT_TRUE(AnythingHeard());
}

// The setting is stored through the first Sound and read by the second in its first frame. That is
// why the mute flag is checked on both sides of game.Frame().
TEST_F(SoundTest, StoredSwitchMutesANewSoundWhenItFirstRunsAndPlayChannelObeysIt) {
  sound->SetEnabled(false);
  const Template* st = Assets::LoadTemplate("Sound");
  Sound* second = Instantiate(st)->GetComponent<Sound>();
  EXPECT_EQ(Sound::instance, second) << "the latest to wake wins";
  EXPECT_FALSE(second->audioSource->mute()) << "not before it first runs";
  game.Frame();
  EXPECT_TRUE(second->audioSource->mute());

  // This overload plays whatever clip the given channel already holds, so the clip is set first.
  // While the switch is off the channel is not started at all, unlike the effects, which are
  // recorded but muted.
  AudioSource* channel = second->loopAudioSource;
  channel->SetClip(AudioClips::Find("FlyMissile"));
  second->Play(channel);
  EXPECT_FALSE(channel->isPlaying());
  second->SetEnabled(true);
  second->Play(channel);
  EXPECT_TRUE(channel->isPlaying());

  // The older object goes first: its destruction may clear the shared instance only if it is
  // itself the instance. Each destruction is checked after a frame has run.
  Destroy(sound->gameObject());
  game.Frame();
  EXPECT_EQ(Sound::instance, second) << "an older one dying leaves the instance alone";
  Destroy(second->gameObject());
  game.Frame();
  EXPECT_EQ(Sound::instance, nullptr);
}

// --- Music -----------------------------------------------------------------------------------

// The channel volume at each change while `seconds` of real time pass in 1/60 s frames, with
// the time of each change.
struct Step {
  double time;
  float volume;
};
// The first entry is the volume on entry, before any frame, so a step taken inside the preceding
// Play call is included. Only a change from the last recorded volume adds an entry. The loop runs
// on real time, so it also ends when the time scale is 0.
std::vector<Step> Watch(GameHarness& game, AudioSource* channel, double seconds) {
  std::vector<Step> steps{{Time::realtimeSinceStartupAsDouble(), channel->volume()}};
  const double end = Time::realtimeSinceStartupAsDouble() + seconds;
  while (Time::realtimeSinceStartupAsDouble() < end) {
    game.Frame();
    if (channel->volume() != steps.back().volume)
      steps.push_back({Time::realtimeSinceStartupAsDouble(), channel->volume()});
  }
  return steps;
}

TEST_F(SoundTest, MusicCrossFadesInRealTimeStepsThenStartsAtTheTracksVolume) {
  Time::SetTimeScale(0);  // a paused game changes music the same way
  AudioSource* channel = music->audioSource;
  struct Case {
    Music::Type type;
    const char* clip;
    std::vector<float> fade;  // volumes after each step, then the start volume
  };
  // The order matters, as each fade starts from the volume the previous track ended at, going down
  // by 0.2 a step and stopping at zero. Main2 follows Home at 1.0 and takes five steps down; Main1
  // follows Main2 at 0.5 and takes three: 0.3, 0.1, then 0 rather than -0.1. The last value is the
  // new track's own volume.
  const Case cases[] = {
      {Music::Type::Home, "Music_Home", {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 1.0f}},
      {Music::Type::Main2, "Music_Main2", {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.5f}},
      {Music::Type::Main1, "Music_Main1", {0.3f, 0.1f, 0.0f, 0.5f}},
      {Music::Type::Home, "Music_Home", {0.3f, 0.1f, 0.0f, 1.0f}},
      {Music::Type::Main3, "Music_Main3", {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    audio().ClearPlayed();
    const double start = Time::realtimeSinceStartupAsDouble();
    music->Play(c.type);
    EXPECT_EQ(music->currentType, c.type);
    ASSERT_EQ(channel->clip(), AudioClips::Find(c.clip)) << "the clip changes at once";
    EXPECT_NEAR(channel->volume(), c.fade[0], 1e-6) << "the first step is taken at once";
    // One second is enough for the longest fade: five waits of at most 0.1 s plus one frame, about
    // 0.58 s.
    std::vector<Step> steps = Watch(game, channel, 1.0);
    ASSERT_EQ(steps.size(), c.fade.size());
    // Exact equality holds because real time moves only with harness frames, and none runs between
    // reading `start` and Watch's first entry.
    EXPECT_EQ(steps[0].time, start);
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_NEAR(steps[i].volume, c.fade[i], 1e-6) << "step " << i;
      // Each wait ends on the first frame at or after its 0.1 s.
      if (i > 0) {
        // The centre and tolerance together allow 0.1 s to 0.1 s plus one frame, about 0.1167 s.
        EXPECT_NEAR(steps[i].time - steps[i - 1].time, 0.1 + 0.5 / 60, 0.5 / 60 + 1e-6);
      }
    }
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_FALSE(music->isFading());
    ASSERT_EQ(audio().played().size(), 1u) << "the new track starts once";
    EXPECT_EQ(audio().played()[0].clip, c.clip);
    EXPECT_TRUE(audio().played()[0].loop);
  }
}

TEST_F(SoundTest, PlayingTheTrackAlreadyPlayingChangesNothing) {
  music->Play(Music::Type::Main1);
  game.Seconds(1);
  audio().ClearPlayed();
  music->Play(Music::Type::Main1);
  // Neither naming the current track again nor the call without a type may begin a fade. This is
  // checked both before any frame runs and a second later, when the volume must still be 0.5.
  music->Play();
  EXPECT_FALSE(music->isFading());
  game.Seconds(1);
  EXPECT_FLOAT_EQ(music->audioSource->volume(), 0.5f);
  EXPECT_TRUE(audio().played().empty());
  // None is not a way to stop the music: the request is ignored and the current track stays.
  music->Play(Music::Type::None);
  EXPECT_EQ(music->currentType, Music::Type::Main1);
  EXPECT_FALSE(music->isFading());
}

TEST_F(SoundTest, MusicSwitchedOffChangesTrackButLeavesTheChannelStopped) {
  EXPECT_TRUE(Music::IsEnabled()) << "on when never stored";
  music->Play(Music::Type::Home);
  game.Seconds(1);
  // The first argument is stored as the setting; the second decides whether the channel is acted
  // on now. Both calls store false, but only the second stops the music.
  music->SetEnabled(false, false);
  EXPECT_TRUE(music->audioSource->isPlaying()) << "without updateMusic the music plays on";
  music->SetEnabled(false, true);
  EXPECT_FALSE(CPlayerPrefs::GetBool(Music::kSettingKey, true));
  EXPECT_FALSE(music->audioSource->isPlaying());

  audio().ClearPlayed();
  // The track and clip still change while music is off, so switching it back on has the right one
  // to start. Nothing is played or recorded until then.
  music->Play(Music::Type::Main3);
  game.Seconds(1);
  EXPECT_EQ(music->currentType, Music::Type::Main3);
  EXPECT_EQ(music->audioSource->clip(), AudioClips::Find("Music_Main3"));
  EXPECT_FALSE(music->audioSource->isSounding());
  EXPECT_TRUE(audio().played().empty());

  music->SetEnabled(true, true);  // back on: the current track fades in
  game.Seconds(1);
  EXPECT_TRUE(music->audioSource->isPlaying());
  ASSERT_EQ(audio().played().size(), 1u);
  EXPECT_EQ(audio().played()[0].clip, "Music_Main3");
  EXPECT_FLOAT_EQ(music->audioSource->volume(), 0.5f);
}

TEST_F(SoundTest, TheSoundSwitchLeavesTheMusicAlone) {
  music->Play(Music::Type::Home);
  game.Seconds(1);
  sound->SetEnabled(false);
  EXPECT_FALSE(music->audioSource->mute());
  // No effect has been played in this test, so what is heard can only be the music.
  EXPECT_TRUE(AnythingHeard());
}
}  // namespace

namespace {
// Here the two templates are children of another template, not instantiated on their own. The
// parent checks prove that each channel reference points into the newly made copy, under its own
// Sound or Music. Both instances must be set as soon as Instantiate returns, before any frame.
TEST(SoundTemplates, NestedInAServicesObjectTheyKeepTheirWiring) {
  GameHarness game;
  const Template* services = TestTemplate(
      R"({"name": "Services", "children": [{"template": "Sound"}, {"template": "Music"}]})");
  ASSERT_NE(services, nullptr);
  GameObject* root = Instantiate(services);
  ASSERT_NE(Sound::instance, nullptr);
  ASSERT_NE(Music::instance, nullptr);
  EXPECT_TRUE(Sound::instance->transform()->IsChildOf(root->transform()));
  EXPECT_EQ(Sound::instance->audioSource->transform()->parent(), Sound::instance->transform());
  EXPECT_EQ(Music::instance->audioSource->transform()->parent(), Music::instance->transform());
  Music::instance->Play(Music::Type::Main2);
  game.Seconds(1);
  EXPECT_TRUE(Music::instance->audioSource->isPlaying());
}
}  // namespace
