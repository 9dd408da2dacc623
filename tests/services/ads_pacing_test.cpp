// Interstitial pacing on game time, through scripted sessions of many minutes of play: level
// ends and replays at seeded random moments, pauses, rewarded videos and purchases.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bridge/bridge.h"
#include "platform/core/time.h"
#include "platform/data/prefs_store.h"
#include "services/ads_controller.h"
#include "services/service_controller.h"
#include "support/harness.h"

using Tarnix::AdsController;
using Tarnix::Bridge::BridgeController;

namespace {

// A network that always has an interstitial; the test closes it.
struct ReadyNetwork : Tarnix::AdsNetwork::IAdNetwork {
  int shown = 0;
  CallbackEvent open;
  void InitializeAds() override {}
  void LoadBanner() override {}
  void LoadInterstitial() override {}
  void LoadRewardedVideo() override {}
  void BannerLoadError() override {}
  bool IsBannerAvailable() override { return false; }
  bool ShowBanner() override { return false; }
  void HideBanner() override {}
  bool IsInterstitialAvailable() override { return true; }
  bool ShowIntersitial(CallbackEvent onCloseEvent) override {
    ++shown;
    open = onCloseEvent;
    return true;
  }
  bool IsRewardVideoAvailable() override { return true; }
  bool ShowRewarded(CallbackEvent onCompleted, CallbackEvent) override {
    // As the adapters do: an earned reward restarts the interstitial gap.
    onCompleted.Invoke();
    Tarnix::IAdsMediationHost::instance->SetLastTimeShowAds(Time::time());
    return true;
  }
  void Close() {
    CallbackEvent e = open;
    open = {};
    e.Invoke();
  }
};

struct Config {
  int mode = 1;
  float gapDefault = 45, bonus = 0, gapNext = 10, gapReplay = 15;
  int openAdsOnAwake = 0;
};

class AdsPacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Instantiate(Assets::LoadTemplate("Services"));
    game.Frames(2);  // the game's own configuration is applied
    ads = AdsController::instance;
    ASSERT_NE(ads, nullptr);
    ASSERT_TRUE(Tarnix::ServiceController::instance->ischeckS3);
  }

  void Apply(const Config& c) {
    ads->SetAdsData("", "ADMOB", "ADMOB", "", c.mode, c.gapDefault, c.bonus, c.gapNext, c.gapReplay,
                    c.openAdsOnAwake);
    ads->intersitialAds = {&network};
    ads->rewardedAds = {&network};
  }

  // One request; the ad, if shown, stays up `adSeconds` of game time and closes.
  bool Request(bool isNext, double adSeconds = 5) {
    int closed = 0;
    const bool shown = ads->ShowIntersitial(isNext, CallbackEvent([&] { ++closed; }));
    if (shown) {
      EXPECT_EQ(closed, 0);
      Play(adSeconds);
      network.Close();
    }
    EXPECT_EQ(closed, 1) << "onClosed must fire exactly once per request";
    return shown;
  }

  void Play(double seconds) {
    const double end = Time::timeAsDouble() + seconds - 1e-6;
    while (Time::timeAsDouble() < end)
      game.Frame(0.1);
  }
  void Pause(double realSeconds) {
    Time::SetTimeScale(0);
    for (double t = 0; t < realSeconds; t += 0.1)
      game.Frame(0.1);
    Time::SetTimeScale(1);
  }

  GameHarness game;
  AdsController* ads = nullptr;
  ReadyNetwork network;
};

TEST_F(AdsPacingTest, ModeOneKeepsTheGapInGameTimeOverALongSession) {
  Apply({.mode = 1, .gapDefault = 45});
  Request(true);  // the run's first request never shows without OpenAdsOnAwake
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> levelLength(6, 70);
  double gapStart = Time::timeAsDouble();  // the last interstitial or earned reward
  double lastShown = -1;
  int shows = 0, refusals = 0, rewarded = 0;
  while (Time::timeAsDouble() < 25 * 60) {
    Play(levelLength(rng));
    if (rng() % 5 == 0) Pause(20);  // paused time must not count
    if (rng() % 7 == 0) {
      ASSERT_TRUE(ads->ShowRewarded(CallbackEvent([] {}), {}));
      gapStart = Time::timeAsDouble();
      ++rewarded;
      continue;
    }
    const double now = Time::timeAsDouble();
    const bool due = now - gapStart >= 45 - 1e-3;
    const bool shown = Request(rng() % 3 != 0);
    ASSERT_EQ(shown, due) << "at game time " << now << ", " << now - gapStart
                          << " s after the gap started";
    if (shown) {
      if (lastShown >= 0) {
        EXPECT_GE(now - lastShown, 45 - 1e-3);
      }
      lastShown = now;
      gapStart = now;
      ++shows;
    } else {
      ++refusals;
    }
  }
  // The session really exercised both outcomes and the rewarded restart.
  EXPECT_GT(shows, 10);
  EXPECT_GT(refusals, 10);
  EXPECT_GT(rewarded, 0);
}

TEST_F(AdsPacingTest, ModeTwoSkipsTheRequestAfterEachShownAdThenWaitsTheShortGap) {
  Apply({.mode = 2, .gapDefault = 45, .gapNext = 10, .gapReplay = 15});
  Request(true);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> levelLength(3, 25);
  bool skipTaken = false;  // the model: after a show, the next request is a skip
  double skipAt = 0, skipGap = 0;
  double lastShown = -1;
  int shows = 0, skips = 0, waits = 0;
  Play(1);
  // The first paced request is itself a skip (nothing has been skipped yet).
  while (Time::timeAsDouble() < 20 * 60) {
    Play(levelLength(rng));
    const bool isNext = rng() % 2 == 0;  // move on, or replay
    const double now = Time::timeAsDouble();
    const bool shown = Request(isNext);
    if (!skipTaken) {
      ASSERT_FALSE(shown) << "the request after a shown ad must be skipped, at " << now;
      skipTaken = true;
      skipAt = now;
      skipGap = isNext ? 10 : 15;
      ++skips;
      continue;
    }
    const bool due = now - skipAt >= skipGap - 1e-3;
    ASSERT_EQ(shown, due) << "at " << now << ", " << now - skipAt << " s after the skip";
    if (shown) {
      if (lastShown >= 0) {
        EXPECT_GE(now - lastShown, 10 - 1e-3);
      }
      lastShown = now;
      skipTaken = false;
      ++shows;
    } else {
      ++waits;
    }
  }
  EXPECT_GT(shows, 10);
  EXPECT_GT(skips, 10);
  EXPECT_GT(waits, 5);
}

TEST_F(AdsPacingTest, MoneySpentLengthensEveryGap) {
  // The game's configuration has gaps 45 / 10 / 15; 3 spent at 20 s each adds 60 to all three.
  const auto& config = *Tarnix::ServiceController::instance->s3Data;
  Apply({.mode = 1, .gapDefault = 45, .bonus = 20});
  ads->SetMoney(3);  // no purchase flag yet: only the total moves
  EXPECT_FLOAT_EQ(AdsController::moneyToalBought(), 3);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdDefault(), 45);

  BridgeController::SetIsBuyProduct(true);
  ads->SetMoney(0);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdDefault(), 60 + config.timeIntersitialDefault);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdNext(), 60 + config.timeIntersitialNext);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdReplay(), 60 + config.timeIntersitialReplay);

  // A configuration applied later keeps the lengthening, and the session honours it.
  Apply({.mode = 1, .gapDefault = 45, .bonus = 20});
  const double gap = 60 + config.timeIntersitialDefault;
  Request(true);
  double last = Time::timeAsDouble();
  for (int i = 0; i < 8; ++i) {
    Play(gap - 1 - (Time::timeAsDouble() - last));
    EXPECT_FALSE(Request(true)) << "a second early";
    Play(1.2);
    ASSERT_TRUE(Request(true, 0.1));
    last = Time::timeAsDouble() - 0.1;
  }
}

// However much was spent (an old save counted a local price's large numbers), purchases add at
// most the configured bound to each gap, and interstitials go on.
TEST_F(AdsPacingTest, WhatPurchasesAddIsBoundedByTheConfiguration) {
  auto& config = *Tarnix::ServiceController::instance->s3Data;
  ASSERT_EQ(config.timeIntersitialBonusMax, 120) << "the game's own configuration";
  BridgeController::SetIsBuyProduct(true);
  Apply({.mode = 1, .gapDefault = 45, .bonus = 20});
  ads->SetMoney(69000);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdDefault(), config.timeIntersitialDefault + 120);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdNext(), config.timeIntersitialNext + 120);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdReplay(), config.timeIntersitialReplay + 120);
  Request(true);
  Play(config.timeIntersitialDefault + 121);
  EXPECT_TRUE(Request(true));

  config.timeIntersitialBonusMax = 0;  // a configuration that gives payers nothing
  ads->SetMoney(1);
  EXPECT_FLOAT_EQ(AdsController::TimeShowAdDefault(), config.timeIntersitialDefault);
}

TEST_F(AdsPacingTest, TheFirstRequestOfARunShowsAtOnceOnlyWithOpenAdsOnAwake) {
  for (int openAdsOnAwake : {1, 0}) {
    SCOPED_TRACE(openAdsOnAwake);
    ads->startShow = false;
    Apply({.mode = 1, .gapDefault = 45, .openAdsOnAwake = openAdsOnAwake});
    Play(0.5);
    const int before = network.shown;
    EXPECT_EQ(Request(true), openAdsOnAwake == 1);
    EXPECT_EQ(network.shown - before, openAdsOnAwake);
    // Either way the next request waits the whole default gap.
    Play(1);
    EXPECT_FALSE(Request(true));
    Play(45);
    EXPECT_TRUE(Request(true));
  }
}

}  // namespace
