/*
 * Checks which callbacks UnityAdsController fires when a show ends, how often, and whether the
 * shared ad-gap time moves. Most tests start the controller, run the clock past the load latency,
 * show an ad and close it through AdSandbox. The table of finishes instead turns filling off and
 * calls OnUnityAdsDidFinish directly, which reaches results and placements the sandbox run does
 * not. Tests that need an empty network set the fill mode before Start().
 */
#include "services/unity_ads_controller.h"

#include <gtest/gtest.h>

#include "platform/ads/sandbox.h"
#include "platform/core/log.h"
#include "services/ad_fixture.h"

using Tarnix::UnityAdsController;
using UnityAdsSdk::ShowResult;

namespace {

class UnityAdsTest : public ads_test::AdFixture {
 protected:
  AdSandbox::Network& net() { return AdSandbox::UnityAds(); }
  // Steps one frame after adding the component, so a test never uses the controller before it has
  // been through a frame.
  UnityAdsController* Start() {
    unity = GameObject::Create("Unity")->AddComponent<UnityAdsController>();
    Frame();
    return unity;
  }
  // The extra 0.1 s puts the clock clearly past the latency instead of right on it.
  void Loaded() { Run(net().settings().latency + 0.1); }

  UnityAdsController* unity = nullptr;
};

TEST_F(UnityAdsTest, HowAShowEndsDecidesWhatFires) {
  struct Case {
    const char* what;
    const char* placement;
    ShowResult result;
    int interClosed, paid, rewardClosed;
    bool gapRestarted;
  };
  const Case cases[] = {
      {"interstitial finished", "video", ShowResult::Finished, 1, 0, 0, false},
      {"interstitial skipped", "video", ShowResult::Skipped, 1, 0, 0, false},
      {"rewarded finished", "rewardedVideo", ShowResult::Finished, 0, 1, 0, true},
      {"rewarded skipped", "rewardedVideo", ShowResult::Skipped, 0, 0, 1, false},
      // The ad is over and earned nothing: the game carries on from the close.
      {"interstitial failed", "video", ShowResult::Failed, 1, 0, 0, false},
      {"rewarded failed", "rewardedVideo", ShowResult::Failed, 0, 0, 1, false},
      {"unknown result", "rewardedVideo", static_cast<ShowResult>(7), 0, 0, 1, false},
      {"some other placement", "banner", ShowResult::Finished, 0, 0, 0, false},
  };
  // Nothing fills, so no sandbox ad comes in front: the cases report their own finish.
  net().settings().fill = AdSandbox::FillMode::Never;
  Start();
  // All rows share one controller. Events a row leaves unfired point at counters that die with it,
  // so the two shows of the next row must replace them before its finish arrives.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // -1 lies below every accepted time, so a value written by an earlier row cannot pass for this
    // one's.
    host.lastTimeShowAds = -1;
    ads_test::Counter interClosed, paid, rewardClosed;
    // A show stores its events first, shown or not.
    EXPECT_FALSE(unity->ShowIntersitial(interClosed.Event()));
    // Both formats are asked for in every row, so a finish that fires the wrong format's event is
    // counted too.
    EXPECT_FALSE(unity->ShowRewarded(paid.Event(), rewardClosed.Event()));
    unity->OnUnityAdsDidFinish(c.placement, c.result);
    // A finish reported twice fires nothing more.
    unity->OnUnityAdsDidFinish(c.placement, c.result);
    EXPECT_EQ(interClosed.count, c.interClosed);
    EXPECT_EQ(paid.count, c.paid);
    EXPECT_EQ(rewardClosed.count, c.rewardClosed);
    EXPECT_EQ(host.lastTimeShowAds >= 0, c.gapRestarted);
  }
}

TEST_F(UnityAdsTest, ThroughTheSandboxVideosPlayAndRewardsPayOnce) {
  Start();
  EXPECT_FALSE(unity->IsInterstitialAvailable());
  Loaded();
  ASSERT_TRUE(unity->IsInterstitialAvailable());
  ASSERT_TRUE(unity->IsRewardVideoAvailable());

  ads_test::Counter interClosed;
  ASSERT_TRUE(unity->ShowIntersitial(interClosed.Event()));
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->format, AdSandbox::Format::Interstitial);
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(interClosed.count, 1);

  net().settings().repeatEvents = true;
  ads_test::Counter paid, closed;
  ASSERT_TRUE(unity->ShowRewarded(paid.Event(), closed.Event()));
  // Closing after 5.5 s pays the reward and leaves the closed event alone; the later show, closed
  // after 1 s, does the reverse.
  Run(5.5);
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(paid.count, 1);
  EXPECT_EQ(closed.count, 0);
  EXPECT_GE(host.lastTimeShowAds, 0);

  Loaded();
  ads_test::Counter paid2, closed2;
  ASSERT_TRUE(unity->ShowRewarded(paid2.Event(), closed2.Event()));
  Run(1);
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(paid2.count, 0);
  EXPECT_EQ(closed2.count, 1);
}

TEST_F(UnityAdsTest, NotReadyShowsNothingAndTheBannerComesAndGoes) {
  net().settings().fill = AdSandbox::FillMode::Never;
  Start();
  Loaded();
  LogCapture log;
  ads_test::Counter closed;
  EXPECT_FALSE(unity->ShowIntersitial(closed.Event()));
  EXPECT_TRUE(log.Contains("Inter ad is not ready yet UNITYADS"));
  EXPECT_FALSE(unity->ShowRewarded({}, {}));
  EXPECT_TRUE(log.Contains("Reward based video ad is not ready yet UNITYADS"));
  EXPECT_EQ(closed.count, 0);

  net().settings().fill = AdSandbox::FillMode::Always;
  unity->bannerPlacement = "banner";
  EXPECT_FALSE(unity->ShowBanner());  // asking starts the load again
  Loaded();
  ASSERT_TRUE(unity->ShowBanner());
  EXPECT_EQ(AdSandbox::VisibleBanners(), std::vector<std::string>{"Unity Ads"});
  unity->HideBanner();
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());
}

TEST_F(UnityAdsTest, AFinishAfterTheAdapterIsGoneReachesNobody) {
  Start();
  Loaded();
  ads_test::Counter closed;
  ASSERT_TRUE(unity->ShowIntersitial(closed.Event()));
  // The ad is still up when its controller goes. The frame comes before the close, so the finish
  // arrives after the removal.
  Destroy(unity->gameObject());
  Frame();
  AdSandbox::CloseFullScreen();
  EXPECT_EQ(closed.count, 0);
}

}  // namespace
