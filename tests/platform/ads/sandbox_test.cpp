/*
 * Drives the simulated ad networks by hand: a load request is queued and answered when Pump is
 * given a time at or past its latency, and a full-screen ad runs on real time until it is closed.
 * Network settings are shared static state filled from the "ads.sandbox" settings, so tests that
 * change those reload them at the end, and Reset makes the networks pick them up.
 */
#include "platform/ads/sandbox.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "support/harness.h"

using AdSandbox::FillMode;
using AdSandbox::Format;

namespace {

// How many of `n` loads of a freshly reset network fill.
int Fills(AdSandbox::Network& net, int n) {
  int filled = 0;
  for (int i = 0; i < n; ++i)
    net.RequestLoad(Format::Interstitial,
                    [&](const AdSandbox::LoadResult& r) { filled += r.filled; });
  // The requests are answered inside this call, because the time handed over lies far beyond their
  // latency. The callbacks hold a reference to the local counter, so they have to run before the
  // return.
  AdSandbox::Pump(Time::realtimeSinceStartupAsDouble() + 1000);
  return filled;
}

TEST(AdSandbox, FillIsAlwaysNeverOrARepeatableSeededDraw) {
  GameHarness game;
  AdSandbox::Network& net = AdSandbox::AudienceNetwork();
  net.settings().fill = FillMode::Always;
  EXPECT_EQ(Fills(net, 50), 50);
  net.settings().fill = FillMode::Never;
  EXPECT_EQ(Fills(net, 50), 0);

  // The draw restarts from the configured seed whenever the network starts afresh.
  auto seeded = [&] {
    // The override is JSON text, hence the inner quotes around a string value. Reset comes after
    // both overrides so that the network starts from them.
    Settings::SetForTesting("ads.sandbox.fan.fill", "\"seeded\"");
    Settings::SetForTesting("ads.sandbox.fan.fill_rate", "0.3");
    net.Reset();
    return Fills(net, 1000);
  };
  const int first = seeded();
  EXPECT_EQ(seeded(), first);
  // 1000 draws at 0.3 give 300 on average with a standard deviation near 14.5, so 60 leaves about
  // four deviations of room.
  EXPECT_NEAR(first, 300, 60);
  Settings::Load();
}

TEST(AdSandbox, LoadsAnswerAfterTheirLatencyWithTheFailureCode) {
  GameHarness game;
  AdSandbox::Network& net = AdSandbox::AdMob();
  net.settings().fill = FillMode::Never;
  net.settings().latency = 2;
  net.settings().failureCode = 9;
  AdSandbox::LoadResult got;
  int answers = 0;
  net.RequestLoad(Format::Banner, [&](const AdSandbox::LoadResult& r) {
    got = r;
    ++answers;
  });
  // Taken after the request, so start + 2.0 cannot fall before the answer is due.
  const double start = Time::realtimeSinceStartupAsDouble();
  AdSandbox::Pump(start + 1.9);
  EXPECT_EQ(answers, 0);
  AdSandbox::Pump(start + 2.0);
  ASSERT_EQ(answers, 1);
  EXPECT_FALSE(got.filled);
  EXPECT_EQ(got.code, 9);
  EXPECT_NE(got.message.find("code 9"), std::string::npos);
}

TEST(AdSandbox, SettingsComeFromTheDataFolderOverride) {
  GameHarness game;
  // The stream is a temporary that closes at the end of the statement, which puts the text on disk
  // before Load reads it.
  std::ofstream(game.dataDir() / "settings.json")
      << R"({"ads.sandbox.fan.fill": "never", "ads.sandbox.fan.latency": 0,
             "ads.sandbox.unity.fill": "sometimes"})";
  LogCapture log;
  Settings::Load();
  AdSandbox::Reset();
  EXPECT_EQ(AdSandbox::AudienceNetwork().settings().fill, FillMode::Never);
  EXPECT_EQ(AdSandbox::AudienceNetwork().settings().latency, 0);
  // A value the sandbox does not know is reported and the network fills.
  EXPECT_EQ(AdSandbox::UnityAds().settings().fill, FillMode::Always);
  EXPECT_TRUE(log.Contains("ads.sandbox.unity.fill"));
  // The file goes first, or Load would read the overrides again.
  std::filesystem::remove(game.dataDir() / "settings.json");
  Settings::Load();
  AdSandbox::Reset();
}

TEST(AdSandbox, OneFullScreenAdAtATimeClosedByItsButton) {
  GameHarness game;
  int closes = 0;
  bool completed = false;
  AdSandbox::FullScreenHandlers handlers;
  handlers.onClosed = [&](bool c) {
    ++closes;
    completed = c;
  };
  ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::AdMob(), Format::Interstitial, handlers));
  EXPECT_FALSE(AdSandbox::ShowFullScreen(AdSandbox::UnityAds(), Format::Rewarded, {}));
  game.Frames(2);
  // The close button sits in the top right corner.
  game.Press(1177, 64);
  game.Release();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(completed);
  EXPECT_FALSE(AdSandbox::ShowingFullScreen());
  game.Frames(2);
  EXPECT_EQ(closes, 1);
}

TEST(AdSandbox, RewardedVideoCountsDownInRealTimeAndMayBeClosedEarly) {
  GameHarness game;
  int earned = 0;
  bool completed = true;
  AdSandbox::FullScreenHandlers handlers;
  handlers.onCompleted = [&] { ++earned; };
  handlers.onClosed = [&](bool c) { completed = c; };
  AdSandbox::AdMob().settings().rewardedSeconds = 3;
  ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::AdMob(), Format::Rewarded, handlers));
  Time::SetTimeScale(0);  // the game is paused behind the ad; the video plays on
  game.Seconds(1);
  // Three seconds less one leaves 2; the tolerance absorbs the frame steps.
  EXPECT_NEAR(AdSandbox::ShowingFullScreen()->secondsLeft, 2, 0.05);
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(earned, 0);
  EXPECT_FALSE(completed);

  // The early close left completed false and earned 0, so the values checked below come from this
  // second showing. The finished ad stays up until closed and does not pay out again.
  ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::AdMob(), Format::Rewarded, handlers));
  game.Seconds(3.1);
  EXPECT_EQ(earned, 1);
  EXPECT_TRUE(AdSandbox::ShowingFullScreen()->completed);
  game.Seconds(2);
  EXPECT_EQ(earned, 1);
  AdSandbox::CloseFullScreen();
  EXPECT_TRUE(completed);
}

}  // namespace
