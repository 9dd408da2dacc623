// Ad networks that run dry for a long while and fill again, through the real services object:
// the mediation controller with its three adapters on the sandbox networks, the game's own
// configuration (interstitials "ADMOB-FAN-UNITY"), and the bridge.

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/time.h"
#include "services/admob_controller.h"
#include "services/ads_controller.h"
#include "services/fan_controller.h"
#include "support/harness.h"

using Tarnix::AdsController;
using Tarnix::Bridge::BridgeController;

namespace {

class AdRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tarnix::ServiceHooks::Reset();
    for (AdSandbox::Network* net : {&AdSandbox::AdMob(), &AdSandbox::AudienceNetwork()})
      net->settings().fill = AdSandbox::FillMode::Never;
    Instantiate(Assets::LoadTemplate("Services"));
    Run(1);
    ads = AdsController::instance;
    ASSERT_NE(ads, nullptr);
    admob = ads->Admob();
    fan = ads->FacebookAudienceNetwork();
    ASSERT_TRUE(admob && fan);
  }
  void TearDown() override { Tarnix::ServiceHooks::Reset(); }

  void Run(double seconds) {
    const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
    while (Time::realtimeSinceStartupAsDouble() < end) {
      game.Frame(0.25);
      AdSandbox::WaitForAdMobEvents();
    }
  }
  void FillAgain() {
    for (AdSandbox::Network* net : {&AdSandbox::AdMob(), &AdSandbox::AudienceNetwork()})
      net->settings().fill = AdSandbox::FillMode::Always;
  }

  GameHarness game;
  AdsController* ads = nullptr;
  Tarnix::AdmobController* admob = nullptr;
  Tarnix::FanController* fan = nullptr;
};

// An hour without fill (far past the eleven failed loads after which the networks used to
// stop asking), then the networks fill: within one retry wait the first network serves again.
TEST_F(AdRecoveryTest, NetworksWithoutFillForLongStillServeOnceTheyFillAgain) {
  BridgeController::instance->ShowIntersitialAd(true, {});  // the run's first request never shows
  Run(60 * 60);
  EXPECT_FALSE(admob->IsInterstitialAvailable());
  EXPECT_GT(AdSandbox::AdMob().loadsRequested(AdSandbox::Format::Interstitial), 11);
  EXPECT_GT(AdSandbox::AudienceNetwork().loadsRequested(AdSandbox::Format::Interstitial), 11);
  FillAgain();
  Run(Tarnix::AdsNetworkController::kMaxReloadTime + 2);
  EXPECT_TRUE(admob->IsInterstitialAvailable());
  EXPECT_TRUE(admob->IsRewardVideoAvailable());
  EXPECT_TRUE(fan->IsInterstitialAvailable());
  EXPECT_TRUE(fan->IsRewardVideoAvailable());
  ASSERT_TRUE(BridgeController::instance->ShowIntersitialAd(true, {}));
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->network, "AdMob");
  AdSandbox::CloseFullScreen();
}

// Coming back to the foreground, or online, does not wait out the long retry wait.
TEST_F(AdRecoveryTest, BackInTheForegroundOrOnlineFailedLoadsAreRetriedAtOnce) {
  for (bool foreground : {true, false}) {
    SCOPED_TRACE(foreground ? "foreground" : "online");
    for (AdSandbox::Network* net : {&AdSandbox::AdMob(), &AdSandbox::AudienceNetwork()})
      net->settings().fill = AdSandbox::FillMode::Never;
    // Make every format fail and wait (a fresh load of each, failing now).
    admob->LoadInterstitial();
    admob->LoadRewardedVideo();
    fan->LoadInterstitial();
    fan->LoadRewardedVideo();
    Run(10 * 60);  // the waits have grown to minutes
    FillAgain();
    if (foreground) {
      game.session().SetPaused(true);
      Run(1);
      game.session().SetPaused(false);
    } else {
      Application::SetInternetReachable(false);
      Run(1);
      Application::SetInternetReachable(true);
    }
    Run(1.5);  // the loads' round trip
    EXPECT_TRUE(admob->IsInterstitialAvailable());
    EXPECT_TRUE(admob->IsRewardVideoAvailable());
    EXPECT_TRUE(fan->IsInterstitialAvailable());
    EXPECT_TRUE(fan->IsRewardVideoAvailable());
  }
}

}  // namespace
