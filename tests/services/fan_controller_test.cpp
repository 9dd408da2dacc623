/*
 * Runs the adapter against the sandbox's Audience Network, with time moved on by the fixture. A
 * test usually sets the network's behaviour, starts the adapter, lets the latency pass so that the
 * first ads are loaded, then shows one and closes it through the sandbox. Results are read from
 * counters behind the paid and closed events, from the number of loads the network was asked for,
 * and from values the adapter leaves on the host. Settings that affect the first loads have to be
 * changed before Start().
 */
#include "services/fan_controller.h"

#include <gtest/gtest.h>

#include "platform/ads/sandbox.h"
#include "platform/core/log.h"
#include "services/ad_fixture.h"

using AdSandbox::Format;
using Tarnix::FanController;

namespace {

class FanTest : public ads_test::AdFixture {
 protected:
  AdSandbox::Network& net() { return AdSandbox::AudienceNetwork(); }
  FanController* Start(bool retry = false) {
    fan = GameObject::Create("Fan")->AddComponent<FanController>();
    // Set before the first frame, so the very first failed load already follows it.
    fan->isLoadToFaild = retry;
    Frame();
    return fan;
  }
  // Goes just past the network's latency, so it only helps when a load has already been requested.
  void Loaded() { Run(net().settings().latency + 0.1); }

  FanController* fan = nullptr;
};

TEST_F(FanTest, InterstitialClosesOnceAndTheSameAdLoadsAgain) {
  Start();
  Loaded();
  ads_test::Counter closed;
  LogCapture log;
  ASSERT_TRUE(fan->ShowIntersitial(closed.Event()));
  EXPECT_TRUE(log.Contains("ShowInterstitialButtonClicked FAN"));
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->network, "Audience Network");
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(closed.count, 1);  // at once, on the main loop
  EXPECT_FALSE(fan->IsInterstitialAvailable());
  // The test asks for no load here: closing the ad has to start the next one by itself.
  Loaded();
  EXPECT_TRUE(fan->IsInterstitialAvailable());
}

TEST_F(FanTest, RewardedVideoPaysAtCompletionAndEveryCloseRestartsTheGap) {
  struct Case {
    const char* what;
    double watch;
    int paid, closed;
  };
  // The sandbox's video ends somewhere between 1 and 5.5 s, so only the first case earns the
  // reward.
  const Case cases[] = {
      {"watched to the end", 5.5, 1, 1},
      {"closed early", 1, 0, 1},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded();
    // A value no real time can have, so finding 0 or more afterwards proves that this close wrote
    // it.
    host.lastTimeShowAds = -1;
    ads_test::Counter paid, closed;
    ASSERT_TRUE(fan->ShowRewarded(paid.Event(), closed.Event()));
    Run(c.watch);
    EXPECT_EQ(closed.count, 0);
    AdSandbox::CloseFullScreen();
    EXPECT_EQ(paid.count, c.paid);
    EXPECT_EQ(closed.count, c.closed);
    EXPECT_GE(host.lastTimeShowAds, 0);
  }
}

TEST_F(FanTest, EventsReportedTwiceFireOnce) {
  net().settings().repeatEvents = true;
  net().settings().rewardedSeconds = 1;
  Start();
  Loaded();
  ads_test::Counter paid, closed, interClosed;
  ASSERT_TRUE(fan->ShowRewarded(paid.Event(), closed.Event()));
  Run(1.5);
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(paid.count, 1);
  EXPECT_EQ(closed.count, 1);
  ASSERT_TRUE(fan->ShowIntersitial(interClosed.Event()));
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(interClosed.count, 1);
}

// A close the SDK reports again after the next ad has loaded must leave that ad loaded (nothing
// would reload it) and fire nothing.
TEST_F(FanTest, ALateSecondCloseReportLeavesTheNextAdLoaded) {
  net().settings().repeatEvents = true;
  net().settings().repeatDelay = 2;  // the reload (0.5 s) answers first
  net().settings().rewardedSeconds = 0.5;
  Start();
  Loaded();
  for (bool rewarded : {true, false}) {
    SCOPED_TRACE(rewarded ? "rewarded video" : "interstitial");
    ads_test::Counter paid, closed;
    ASSERT_TRUE(rewarded ? fan->ShowRewarded(paid.Event(), closed.Event())
                         : fan->ShowIntersitial(closed.Event()));
    // Longer than the 0.5 s video, so the reward is due. Counting from the close that follows, the
    // reload answers at 0.5 s, the check runs at 1 s, the repeat comes at 2 s and the last check
    // at 3 s.
    Run(1);
    AdSandbox::CloseFullScreen();
    Run(1);
    ASSERT_TRUE(rewarded ? fan->IsRewardVideoAvailable() : fan->IsInterstitialAvailable());
    const int loads = net().loadsRequested(rewarded ? Format::Rewarded : Format::Interstitial);
    Run(2);  // the late repeat
    EXPECT_TRUE(rewarded ? fan->IsRewardVideoAvailable() : fan->IsInterstitialAvailable());
    EXPECT_EQ(net().loadsRequested(rewarded ? Format::Rewarded : Format::Interstitial), loads);
    EXPECT_EQ(closed.count, 1);
    EXPECT_EQ(paid.count, rewarded ? 1 : 0);
    // And it shows.
    ads_test::Counter again;
    EXPECT_TRUE(rewarded ? fan->ShowRewarded({}, again.Event())
                         : fan->ShowIntersitial(again.Event()));
    AdSandbox::CloseFullScreen();
    // Long enough for the repeated report of this second close as well, which must not raise the
    // count.
    Run(3);
    EXPECT_EQ(again.count, 1);
  }
}

TEST_F(FanTest, AHiddenBannerStillCountsAsAvailableButShowsNothing) {
  Start();
  EXPECT_FALSE(fan->ShowBanner());
  fan->LoadBanner();
  Loaded();
  ASSERT_TRUE(fan->ShowBanner());
  EXPECT_EQ(AdSandbox::VisibleBanners(), std::vector<std::string>{"Audience Network"});
  fan->HideBanner();
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());
  // The result says that a banner is loaded, not that it can be seen: the hidden one stays hidden.
  EXPECT_TRUE(fan->ShowBanner());
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());

  net().settings().fill = AdSandbox::FillMode::Never;
  fan->LoadBanner();
  Loaded();
  EXPECT_FALSE(fan->IsBannerAvailable());
  // The load failed 0.1 s before this point. The host hears nothing up to 9.6 s after the failure
  // and has been told once by 10.6 s.
  Run(9.5);
  EXPECT_EQ(host.bannerFails, 0);
  Run(1);
  EXPECT_EQ(host.bannerFails, 1);
}

TEST_F(FanTest, FailedLoadsRetryLaterAndLaterAndNeverGiveUp) {
  net().settings().fill = AdSandbox::FillMode::Never;
  net().settings().latency = 0;
  Start(true);
  double t = 0;
  // Moments since the start, not waits: 29 and 32 lie on either side of the first retry at 30 s.
  // `t` turns them into the time still to run, here 3 s.
  for (double at : {29.0, 32.0, 88.0, 93.0, 447.0, 455.0, 2000.0}) {
    Run(at - t, 0.25);
    t = at;
    SCOPED_TRACE(at);
    EXPECT_EQ(net().loadsRequested(Format::Interstitial),
              ads_test::LoadsOfAFormatThatNeverFills(at));
    EXPECT_EQ(net().loadsRequested(Format::Rewarded), ads_test::LoadsOfAFormatThatNeverFills(at));
  }
}

// A fill starts the wait again: eleven failures with fills between them are each retried 30 s
// later, and the twelfth still is.
TEST_F(FanTest, AFillBetweenFailuresStartsTheWaitAgain) {
  net().settings().latency = 0;
  Start(true);
  Run(0.1);
  ASSERT_TRUE(fan->IsRewardVideoAvailable());
  for (int failure = 0; failure < 12; ++failure) {
    net().settings().fill = AdSandbox::FillMode::Never;
    fan->LoadRewardedVideo();
    Run(0.1);
    // Only the one load fails; the network fills again before the retry. A wait that had grown
    // beyond 31 s would leave no ad for the check below.
    net().settings().fill = AdSandbox::FillMode::Always;
    Run(31, 0.25);  // the retry fills
    ASSERT_TRUE(fan->IsRewardVideoAvailable()) << failure;
  }
  // 1 first load, 12 failed loads, 12 retries.
  EXPECT_EQ(net().loadsRequested(Format::Rewarded), 25);
  EXPECT_EQ(fan->retryRewardedVideoCount(), 0);
}

TEST_F(FanTest, EventsAfterTheAdapterIsGoneAreDropped) {
  Start();
  Loaded();
  ads_test::Counter closed;
  ASSERT_TRUE(fan->ShowIntersitial(closed.Event()));
  // Leaves a banner load under way as well, so both an answer and a close arrive after the adapter
  // has gone.
  fan->LoadBanner();
  Destroy(fan->gameObject());
  Frame();
  AdSandbox::CloseFullScreen();
  Run(1);
  EXPECT_EQ(closed.count, 0);
}

TEST_F(FanTest, AShowWhileAnotherAdIsInFrontClosesAtOnce) {
  Start();
  Loaded();
  ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::AdMob(), Format::Interstitial, {}));
  ads_test::Counter paid, closed;
  // The show is accepted although another network's ad is in front. The caller still gets its
  // closed event, without time passing, and no reward.
  ASSERT_TRUE(fan->ShowRewarded(paid.Event(), closed.Event()));
  EXPECT_EQ(paid.count, 0);
  EXPECT_EQ(closed.count, 1);
}

}  // namespace
