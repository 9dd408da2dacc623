#include "services/one_network_ads.h"

#include <gtest/gtest.h>

#include "level/progress.h"
#include "platform/ads/sandbox.h"
#include "services/ad_fixture.h"
#include "services/admob_controller.h"
#include "services/bridge.h"
#include "services/service_hooks.h"

using Tarnix::ServiceHooks;
using Tarnix::Bridge::BridgeController;

namespace {

// The services object as the game scene makes it: the bridge and the ad adapters.
class OneNetworkAdsTest : public ads_test::AdFixture {
 protected:
  void SetUp() override {
    ServiceHooks::Reset();
    Tarnix::IAdsMediationHost::instance = nullptr;
    const Template* services = Assets::LoadTemplate("Services");
    ASSERT_NE(services, nullptr);
    Instantiate(services);
    Frame();
    Run(1);  // the first loads answer
    bridge = BridgeController::instance;
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(ServiceHooks::mediation, nullptr);
  }

  BridgeController* bridge = nullptr;
};

TEST_F(OneNetworkAdsTest, TheBridgeShowsAdMobInterstitialsNoOftenerThanTheGap) {
  LevelController::SetUnlockLevel(2);
  ads_test::Counter closed;
  // Too soon after the start: no ad, the game carries on at once.
  EXPECT_FALSE(bridge->ShowIntersitialAd(true, closed.Event()));
  EXPECT_EQ(closed.count, 1);
  Run(45, 0.25);
  ASSERT_TRUE(bridge->ShowIntersitialAd(true, closed.Event()));
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->network, "AdMob");
  AdSandbox::CloseFullScreen();
  Run(0.1);
  EXPECT_EQ(closed.count, 2);
  Run(1);
  EXPECT_FALSE(bridge->ShowIntersitialAd(true, closed.Event()));
  EXPECT_EQ(closed.count, 3);
}

TEST_F(OneNetworkAdsTest, ARewardedVideoThroughTheBridgePaysOnceAndRestartsTheGap) {
  AdSandbox::AdMob().settings().repeatEvents = true;
  Run(45, 0.25);
  int coins = 0;
  ASSERT_TRUE(bridge->ShowRewardedAd(CallbackEvent([&] { coins += 100; })));
  Run(5.5);
  AdSandbox::CloseFullScreen();
  Run(1);
  EXPECT_EQ(coins, 100);
  // The video counts as an ad shown: the next interstitial waits a whole gap again.
  LevelController::SetUnlockLevel(2);
  EXPECT_FALSE(bridge->ShowIntersitialAd(true));
}

}  // namespace
