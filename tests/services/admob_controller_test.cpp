/*
 * Drives the AdMob adapter against the sandbox network and checks both ends: what the adapter
 * reports and calls back, and what the sandbox counted as load requests or has on screen. A test
 * sets the network's behaviour first, creates the adapter through Start, then runs frames until
 * the sandbox has answered. Closing an ad takes two steps, because the game's events arrive only
 * on a frame after CloseFullScreen. The fixture's host stands for the mediation side and records
 * the banner state, the banner failures and the time of the last ad.
 */
#include "services/admob_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/ads/admob.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "services/ad_fixture.h"

using AdSandbox::Format;
using Tarnix::AdmobController;

namespace {

class AdmobTest : public ads_test::AdFixture {
 protected:
  AdSandbox::Network& net() { return AdSandbox::AdMob(); }

  // A started adapter; the sandbox answers its first loads within `latency` seconds.
  AdmobController* Start(bool retry = false) {
    // The retry flag is set between AddComponent and the first frame. InitializeAds issues the
    // first loads in that frame, so the flag is already in place when they fail.
    admob = GameObject::Create("Admob")->AddComponent<AdmobController>();
    admob->isLoadToFaild = retry;
    Frame();  // Start: InitializeAds
    return admob;
  }
  // Latency is read at the time of the call, so a test that changes it gets the matching wait. The
  // extra 0.1 s leaves frames for the answer to reach the adapter.
  void Loaded() { Run(net().settings().latency + 0.1); }

  // Set by each Start. The game object holds the component, so after DestroyImmediate this pointer
  // must not be used until Start has run again.
  AdmobController* admob = nullptr;
};

TEST_F(AdmobTest, InterstitialLoadsShowsClosesOnceAndReloads) {
  Start();
  EXPECT_FALSE(admob->IsInterstitialAvailable());
  Loaded();
  ASSERT_TRUE(admob->IsInterstitialAvailable());

  ads_test::Counter closed;
  LogCapture log;
  ASSERT_TRUE(admob->ShowIntersitial(closed.Event()));
  EXPECT_TRUE(log.Contains("ShowInterstitialButtonClicked ADMOB"));
  const auto ad = AdSandbox::ShowingFullScreen();
  ASSERT_TRUE(ad);
  EXPECT_EQ(ad->network, "AdMob");
  EXPECT_EQ(ad->format, Format::Interstitial);
  EXPECT_FALSE(admob->IsInterstitialAvailable());  // an interstitial shows once

  AdSandbox::CloseFullScreen();
  Run(0.1);
  EXPECT_EQ(closed.count, 1);
  EXPECT_FALSE(closed.offMainThread);
  EXPECT_TRUE(log.Contains("Admob Reload Interstitial"));
  // One load comes from Start and the second from the close, so showing the ad requests nothing by
  // itself.
  EXPECT_EQ(net().loadsRequested(Format::Interstitial), 2);
  Loaded();
  EXPECT_TRUE(admob->IsInterstitialAvailable());
  // Another second of frames would expose a close event that is delivered again late.
  Run(1);
  EXPECT_EQ(closed.count, 1);
}

TEST_F(AdmobTest, ShowWithNothingLoadedReturnsFalseAndStillReplacesTheStoredEvent) {
  Start();
  Loaded();
  ads_test::Counter first, second;
  ASSERT_TRUE(admob->ShowIntersitial(first.Event()));
  LogCapture log;
  // The one loaded ad is in front: nothing is loaded now.
  EXPECT_FALSE(admob->ShowIntersitial(second.Event()));
  EXPECT_TRUE(log.Contains("Inter ad is not ready yet ADMOB"));
  AdSandbox::CloseFullScreen();
  Run(0.1);
  // The refused call has already stored its event over the first one, so closing the ad that is
  // still in front notifies the second caller and the first hears nothing.
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(second.count, 1);
}

TEST_F(AdmobTest, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* what;
    double watch;  // real seconds before the player closes it (the video lasts 5)
    bool withReward;
    // The three expected outcomes are independent: a video watched to the end with no reward event
    // neither reports a close nor restarts the interstitial gap.
    bool paid, closed, gapRestarted;
  };
  const Case cases[] = {
      {"watched to the end", 5.5, true, true, false, true},
      {"closed early", 2, true, false, true, false},
      {"watched, nobody to pay", 5.5, false, false, false, false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On later rounds this also waits for the video requested after the previous one closed.
    Loaded();
    // Game time is not negative, so -1 marks the field as unwritten. A value of 0 or more after
    // the close means the adapter restarted the gap.
    host.lastTimeShowAds = -1;
    ASSERT_TRUE(admob->IsRewardVideoAvailable());
    ads_test::Counter paid, closed;
    ASSERT_TRUE(admob->ShowRewarded(c.withReward ? paid.Event() : CallbackEvent{}, closed.Event()));
    ASSERT_EQ(AdSandbox::ShowingFullScreen()->format, Format::Rewarded);
    Run(c.watch);
    EXPECT_EQ(AdSandbox::ShowingFullScreen()->completed, c.watch >= 5);
    AdSandbox::CloseFullScreen();
    Run(0.1);
    EXPECT_EQ(paid.count, c.paid ? 1 : 0);
    EXPECT_EQ(closed.count, c.closed ? 1 : 0);
    EXPECT_FALSE(paid.offMainThread || closed.offMainThread);
    EXPECT_EQ(host.lastTimeShowAds >= 0, c.gapRestarted);
  }
}

TEST_F(AdmobTest, ARewardReportedTwicePaysOnceAndAStaleRewardPaysNothing) {
  // Makes the sandbox raise its events more than once; the one second video below then ends well
  // within the 1.5 s run.
  net().settings().repeatEvents = true;
  net().settings().rewardedSeconds = 1;
  Start();
  Loaded();
  ads_test::Counter paid, closed;
  ASSERT_TRUE(admob->ShowRewarded(paid.Event(), closed.Event()));
  Run(1.5);
  AdSandbox::CloseFullScreen();
  Run(0.5);
  EXPECT_EQ(paid.count, 1);
  EXPECT_EQ(closed.count, 0);

  // The next video, closed early, must not be paid by the earlier video's reward.
  Loaded();
  ads_test::Counter paid2, closed2;
  ASSERT_TRUE(admob->ShowRewarded(paid2.Event(), closed2.Event()));
  AdSandbox::CloseFullScreen();
  Run(0.5);
  // Summing both counters catches a stale reward whichever of the two events it reaches.
  EXPECT_EQ(paid.count + paid2.count, 1);
  EXPECT_EQ(closed2.count, 1);
}

TEST_F(AdmobTest, FailedLoadsRetryLaterAndLaterAndNeverGiveUp) {
  net().settings().fill = AdSandbox::FillMode::Never;
  // With no latency a failure follows its request almost at once, so the retry times below are
  // nearly the sums of the waits alone.
  net().settings().latency = 0;
  net().settings().failureCode = -77;  // no code AdMob documents: a failure all the same
  Start(/*retry=*/true);
  Run(0.1);
  EXPECT_EQ(net().loadsRequested(Format::Interstitial), 1);
  // Retries 30, 60, 120, 240 s apart, then every 300 s, for as long as the run lasts (each a
  // frame or so late: the failure comes from the SDK's thread).
  double t = 0.1;
  // These are absolute times, mostly in pairs around a due retry. Waits of 30, 60, 120 and 240 s
  // put retries at 30, 90, 210 and 450 s, then 750 and 1050 s. So 29 and 32 surround the first,
  // and 1040 and 1060 the sixth; the gaps widen because each retry's small delay adds up.
  for (double at : {29.0, 32.0, 88.0, 93.0, 207.0, 214.0, 447.0, 456.0, 1040.0, 1060.0, 3000.0}) {
    Run(at - t, 0.25);
    t = at;
    SCOPED_TRACE(at);
    EXPECT_EQ(net().loadsRequested(Format::Interstitial),
              ads_test::LoadsOfAFormatThatNeverFills(at));
    EXPECT_EQ(net().loadsRequested(Format::Rewarded), ads_test::LoadsOfAFormatThatNeverFills(at));
  }
  // By 3000 s there is the first load, four growing retries and eight at 300 s intervals, 13 in
  // all. A retry limit of ten would stop at 11.
  EXPECT_GT(net().loadsRequested(Format::Interstitial), 11) << "never given up";

  // The network fills again: the next retry finds an ad. A load that fills starts the wait again
  // from 30 s.
  net().settings().fill = AdSandbox::FillMode::Always;
  // One second more than the longest wait, so a retry falls inside the run wherever the current
  // wait stands.
  Run(301, 0.25);
  EXPECT_TRUE(admob->IsInterstitialAvailable());
  EXPECT_TRUE(admob->IsRewardVideoAvailable());
  EXPECT_EQ(admob->retryInterstitialCount(), 0);
  const int loads = net().loadsRequested(Format::Interstitial);
  net().settings().fill = AdSandbox::FillMode::Never;
  admob->LoadInterstitial();
  Run(31, 0.25);
  // The explicit load fails and its retry follows 30 s later, inside the 31 s. Had the wait stayed
  // at 300 s, only one load would have been added.
  EXPECT_EQ(net().loadsRequested(Format::Interstitial), loads + 2);
}

TEST_F(AdmobTest, WithoutRetriesAFailedLoadStaysFailed) {
  net().settings().fill = AdSandbox::FillMode::Never;
  Start();
  // Long enough to include the retries due at 30 and 90 s if they were enabled, so a count of 1
  // shows that none was scheduled.
  Run(100, 0.25);
  EXPECT_EQ(net().loadsRequested(Format::Interstitial), 1);
  EXPECT_FALSE(admob->IsInterstitialAvailable());
}

TEST_F(AdmobTest, ALoadThatNeverAnswersLeavesTheAdUnavailableAndNothingWaiting) {
  // A negative latency makes the sandbox leave loads unanswered. Loaded derives its wait from this
  // value, so the test runs a fixed time instead.
  net().settings().latency = -1;
  Start(true);
  Run(100, 0.25);
  EXPECT_FALSE(admob->IsInterstitialAvailable());
  EXPECT_EQ(net().pendingLoads(), 0);
  ads_test::Counter closed;
  EXPECT_FALSE(admob->ShowIntersitial(closed.Event()));
  EXPECT_FALSE(AdSandbox::ShowingFullScreen());
}

TEST_F(AdmobTest, BannerShowsItselfHidesWhenAskedAndReportsAFailureTenSecondsLater) {
  Start();
  admob->bannerId = "ca-app-pub-0000000000000000/0000000000";
  EXPECT_FALSE(admob->ShowBanner());
  admob->LoadBanner();
  Loaded();
  EXPECT_TRUE(admob->IsBannerAvailable());
  // The banner is already visible before ShowBanner is called with one loaded: a load that fills
  // puts it on screen.
  EXPECT_EQ(AdSandbox::VisibleBanners(), std::vector<std::string>{"AdMob"});
  EXPECT_TRUE(admob->ShowBanner());
  EXPECT_TRUE(host.bannerShowed);
  admob->HideBanner();
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());

  // Loaded while the game wants no banner: hidden at once.
  host.hideBanner = true;
  admob->LoadBanner();
  Loaded();
  // Hiding does not discard the banner, so it counts as available while nothing is visible.
  EXPECT_TRUE(admob->IsBannerAvailable());
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());

  net().settings().fill = AdSandbox::FillMode::Never;
  admob->LoadBanner();
  Loaded();
  EXPECT_FALSE(admob->IsBannerAvailable());
  // Loaded has already used 0.1 s after the failure. This brings the wait to about 9.6 s, just
  // short of ten, and the next second takes it to 10.6 s.
  Run(9.5);
  EXPECT_EQ(host.bannerFails, 0);
  Run(1);
  EXPECT_EQ(host.bannerFails, 1);
}

TEST_F(AdmobTest, InitializingTwiceLogsTwiceAndStartsOnce) {
  LogCapture log;
  Start();
  admob->InitializeAds();
  // The line is logged on each call, but the load counts below stay at one per format, so the
  // second call does not start the adapter again.
  EXPECT_EQ(log.Count("Admob: ca-app-pub-"), 2);
  EXPECT_EQ(net().loadsRequested(Format::Interstitial), 1);
  EXPECT_EQ(net().loadsRequested(Format::Rewarded), 1);
}

TEST_F(AdmobTest, OfflineTheCloseWaitsForTheNetwork) {
  Start();
  Loaded();
  ads_test::Counter closed;
  ASSERT_TRUE(admob->ShowIntersitial(closed.Event()));
  // The network goes before the ad closes, so the close event is held back: five seconds bring
  // nothing, and it arrives within 0.1 s of the connection's return.
  Application::SetInternetReachable(false);
  AdSandbox::CloseFullScreen();
  Run(5);
  EXPECT_EQ(closed.count, 0);
  Application::SetInternetReachable(true);
  Run(0.1);
  EXPECT_EQ(closed.count, 1);
}

TEST_F(AdmobTest, NativeAdsReachThePanelOnTheMainThread) {
  Start();
  int done = 0, failed = 0;
  Tarnix::NativeAdsModel got;
  std::thread::id doneThread;
  auto onDone = [&](const Tarnix::NativeAdsModel& m) {
    ++done;
    got = m;
    doneThread = std::this_thread::get_id();
  };
  auto onFail = [&] { ++failed; };
  GameObject* icon = GameObject::Create("Icon");
  GameObject* image = GameObject::Create("Image");
  GameObject* action = GameObject::Create("Action");

  // No native unit: nothing is loaded and neither callback runs.
  admob->LoadNativeAds(icon, image, action, onDone, onFail);
  Loaded();
  EXPECT_EQ(net().loadsRequested(Format::Native), 0);
  EXPECT_EQ(done + failed, 0);

  admob->nativeId = "ca-app-pub-0000000000000000/1111111111";
  LogCapture log;
  admob->LoadNativeAds(icon, image, action, onDone, onFail);
  Loaded();
  ASSERT_EQ(done, 1);
  EXPECT_EQ(doneThread, std::this_thread::get_id());
  EXPECT_FALSE(got.title.empty());
  EXPECT_EQ(got.callToActionText, "Install");
  ASSERT_TRUE(got.mainImg);
  EXPECT_EQ(got.mainImg->width, 400);
  // Four bytes per pixel for a 400 by 200 image; a buffer of another size would not match the
  // reported dimensions.
  EXPECT_EQ(got.mainImg->rgba.size(), 400u * 200u * 4u);
  EXPECT_TRUE(got.iconAds && got.adChoice);
  EXPECT_FALSE(got.callToActionButton);
  EXPECT_TRUE(log.Contains("Success native callback"));
  EXPECT_TRUE(log.Contains("Success to register icon image ad asset"));
  EXPECT_TRUE(log.Contains("Success to register action ad asset"));

  net().settings().fill = AdSandbox::FillMode::Never;
  admob->LoadNativeAds(icon, nullptr, action, onDone, onFail);
  Loaded();
  // Still 1 from the successful load, so a failed load runs only the failure callback.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(failed, 1);
}

// Every event the adapter raises reaches game code on the main thread, while the SDK itself
// raises them on another. Frames here do not wait for the worker: its events land while frames
// run, as in the game, so ThreadSanitizer (which runs this test too) sees any unguarded access.
TEST_F(AdmobTest, SdkEventsComeFromAnotherThreadAndGameEventsFromTheMainOne) {
  // Atomic because the SDK's thread writes it while the main thread may be running.
  std::atomic<bool> sdkOnOtherThread{false};
  const std::thread::id main = std::this_thread::get_id();
  // A bare SDK ad with no adapter in between. It proves that the events start on another thread;
  // without that, the main-thread checks on the counters would show nothing about the hand-over.
  AdMobSdk::InterstitialAd probe("probe");
  probe.SetOnAdLoaded([&] { sdkOnOtherThread = std::this_thread::get_id() != main; });
  probe.LoadAd({});
  net().settings().rewardedSeconds = 0.5;
  Start();

  auto spinFor = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 600); ++i)
      game.Frame(1.0 / 600);
  };
  // Bounded by frames, not by time: the worker needs only a moment.
  auto spinUntil = [&](const std::function<bool()>& done) {
    // The frames are tiny so that waiting barely moves game time: 100000 of them are under 17 s.
    // Yielding gives the worker a chance to run between them.
    for (int i = 0; i < 100000 && !done(); ++i) {
      game.Frame(1.0 / 6000);
      std::this_thread::yield();
    }
    // The condition is evaluated again, so running out of frames returns false and fails the
    // caller's assertion.
    return done();
  };
  ads_test::Counter interClosed, paid, rewardClosed;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(spinUntil([&] { return admob->IsInterstitialAvailable(); }));
    ASSERT_TRUE(admob->ShowIntersitial(interClosed.Event()));
    spinFor(0.05);
    AdSandbox::CloseFullScreen();
    ASSERT_TRUE(spinUntil([&] { return interClosed.count == round + 1; }));
    ASSERT_TRUE(spinUntil([&] { return admob->IsRewardVideoAvailable(); }));
    ASSERT_TRUE(admob->ShowRewarded(paid.Event(), rewardClosed.Event()));
    // The video lasts 0.5 s. Round 1 closes it after 0.2 s and is not paid, while rounds 0 and 2
    // go past the end, which gives the two payments and one close expected below.
    spinFor(round == 1 ? 0.2 : 0.6);
    AdSandbox::CloseFullScreen();
    ASSERT_TRUE(spinUntil([&] { return paid.count + rewardClosed.count == round + 1; }));
  }
  // Lets the worker finish its outstanding events before the flag and the final counts are read.
  AdSandbox::WaitForAdMobEvents();
  EXPECT_TRUE(sdkOnOtherThread);
  EXPECT_EQ(interClosed.count, 3);
  EXPECT_EQ(paid.count, 2);
  EXPECT_EQ(rewardClosed.count, 1);
  EXPECT_FALSE(interClosed.offMainThread || paid.offMainThread || rewardClosed.offMainThread);
}

TEST_F(AdmobTest, EventsAfterTheAdapterIsGoneAreDropped) {
  Start();
  Loaded();
  ads_test::Counter closed, paid;
  ASSERT_TRUE(admob->ShowIntersitial(closed.Event()));
  net().settings().latency = 0.2;
  admob->LoadBanner();  // an answer still on its way
  // The adapter goes while its interstitial is in front and a banner answer is 0.2 s away, so both
  // kinds of late event find it gone. The one second run outlasts both.
  DestroyImmediate(admob->gameObject());
  AdSandbox::CloseFullScreen();
  Run(1);
  EXPECT_EQ(closed.count, 0);
  EXPECT_FALSE(AdSandbox::ShowingFullScreen());

  // A new adapter takes the shared rewarded video over.
  Start();
  Loaded();
  ASSERT_TRUE(admob->ShowRewarded(paid.Event(), {}));
  Run(6);
  AdSandbox::CloseFullScreen();
  Run(0.2);
  EXPECT_EQ(paid.count, 1);
}

TEST_F(AdmobTest, AShowWhileAnotherAdIsInFrontClosesAtOnceAndPaysNothing) {
  Start();
  Loaded();
  // Opened straight through the sandbox, so the adapter does not know that the screen is taken.
  ASSERT_TRUE(AdSandbox::ShowFullScreen(AdSandbox::UnityAds(), Format::Interstitial, {}));
  ads_test::Counter paid, closed;
  // The call returns true although no video can appear. The caller learns the outcome from the
  // close event alone.
  ASSERT_TRUE(admob->ShowRewarded(paid.Event(), closed.Event()));
  Run(0.1);
  EXPECT_EQ(paid.count, 0);
  EXPECT_EQ(closed.count, 1);
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->network, "Unity Ads");
}

}  // namespace
