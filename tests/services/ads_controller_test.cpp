// The mediation controller over the real adapters and their sandbox networks: the waterfall on
// every request, the automatic banner and its hand-over, the reload after going offline, and
// native-ad routing.

#include "services/ads_controller.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "services/ad_fixture.h"

using AdSandbox::FillMode;
using Tarnix::AdsController;
using Tarnix::AdType;

namespace {

FillMode Fill(char c) {
  return c == 'y' ? FillMode::Always : FillMode::Never;
}

class AdsControllerTest : public ads_test::AdFixture {
 protected:
  void SetUp() override {
    Tarnix::ServiceHooks::Reset();
    Tarnix::IAdsMediationHost::instance = nullptr;
  }

  // The services object with each network's fill ("y"/"n" for AdMob, FAN, Unity).
  void Start(const char* fills) {
    AdSandbox::AdMob().settings().fill = Fill(fills[0]);
    AdSandbox::AudienceNetwork().settings().fill = Fill(fills[1]);
    AdSandbox::UnityAds().settings().fill = Fill(fills[2]);
    Instantiate(Assets::LoadTemplate("Services"));
    Frame();
    Run(1);  // every first load has answered
    ads = AdsController::instance;
    ASSERT_NE(ads, nullptr);
  }

  void Configure(const std::string& banner, const std::string& inter, const std::string& reward,
                 const std::string& native = "") {
    // No gap and the first request allowed, so only the waterfall decides.
    ads->SetAdsData(banner, inter, reward, native, 1, 0, 0, 0, 0, 1);
  }

  AdsController* ads = nullptr;
};

TEST_F(AdsControllerTest, TokensMapExactlyAndUnknownOnesAreDropped) {
  EXPECT_EQ(AdsController::GetType("ADMOB"), AdType::Admob);
  EXPECT_EQ(AdsController::GetType("FAN"), AdType::AudienceNetwork);
  EXPECT_EQ(AdsController::GetType("UNITY"), AdType::UnityAds);
  for (const char* off : {"admob", " FAN", "UNITY ", "", "IRON"})
    EXPECT_EQ(AdsController::GetType(off), AdType::Off) << off;
  Start("yyy");
  Configure("", "IRON-FAN--ADMOB-FAN", "");
  ASSERT_EQ(ads->intersitialAds.size(), 3u);  // a token listed twice is there twice
  EXPECT_EQ(ads->intersitialAds[0], ads->intersitialAds[2]);
}

struct WaterfallCase {
  const char* fills;  // AdMob, FAN, Unity
  const char* list;
  const char* served;  // network in front, or "" for none
};

TEST_F(AdsControllerTest, TheFirstNetworkWithAnAdServesTheInterstitial) {
  const WaterfallCase cases[] = {
      {"nyy", "ADMOB-FAN-UNITY", "Audience Network"},  // first empty, second fills
      {"yyy", "FAN-ADMOB", "Audience Network"},        // the list's order, not a fixed one
      {"nny", "ADMOB-FAN-UNITY", "Unity Ads"},
      {"yyn", "UNITY", ""},            // the networks that fill are not listed
      {"nnn", "ADMOB-FAN-UNITY", ""},  // all empty
  };
  for (const WaterfallCase& c : cases) {
    SCOPED_TRACE(std::string(c.fills) + " " + c.list);
    game.engine().DestroyAll();
    AdSandbox::Reset();
    Start(c.fills);
    Configure("", c.list, "");
    int closed = 0;
    const bool shown = ads->ShowIntersitial(true, CallbackEvent([&] { ++closed; }));
    const auto front = AdSandbox::ShowingFullScreen();
    EXPECT_EQ(shown, *c.served != 0);
    EXPECT_EQ(front ? front->network : "", c.served);
    EXPECT_EQ(closed, shown ? 0 : 1);  // at once when nothing shows
    if (shown) {
      AdSandbox::CloseFullScreen();
      Run(0.5);
      EXPECT_EQ(closed, 1);
    }
  }
}

TEST_F(AdsControllerTest, RewardedVideosWalkTheirOwnListAndAllEmptyInvokesNothing) {
  Start("nny");
  Configure("", "", "ADMOB-FAN-UNITY");
  int paid = 0, closed = 0;
  ASSERT_TRUE(ads->ShowRewarded(CallbackEvent([&] { ++paid; }), CallbackEvent([&] { ++closed; })));
  EXPECT_EQ(AdSandbox::ShowingFullScreen()->network, "Unity Ads");
  Run(5.5);
  AdSandbox::CloseFullScreen();
  Run(0.5);
  EXPECT_EQ(paid, 1);

  Configure("", "", "ADMOB-FAN");
  paid = closed = 0;
  EXPECT_FALSE(ads->ShowRewarded(CallbackEvent([&] { ++paid; }), CallbackEvent([&] { ++closed; })));
  Run(1);
  EXPECT_EQ(paid + closed, 0);
}

TEST_F(AdsControllerTest, AFailedBannerHandsOverToTheNextNetworkAndComesBackRound) {
  Start("nnn");
  auto& fan = AdSandbox::AudienceNetwork();
  auto& admob = AdSandbox::AdMob();
  const int fan0 = fan.loadsRequested(AdSandbox::Format::Banner);
  const int admob0 = admob.loadsRequested(AdSandbox::Format::Banner);
  Configure("FAN-ADMOB", "", "");
  EXPECT_EQ(fan.loadsRequested(AdSandbox::Format::Banner), fan0 + 1);
  Run(10.3);  // the answer comes after 0.5 s, its failure is reported 10 s later
  EXPECT_EQ(admob.loadsRequested(AdSandbox::Format::Banner), admob0);
  Run(0.5);
  EXPECT_EQ(admob.loadsRequested(AdSandbox::Format::Banner), admob0 + 1);
  EXPECT_EQ(fan.loadsRequested(AdSandbox::Format::Banner), fan0 + 1);
  // AdMob fails too: the cursor wraps and FAN is tried again; this time it fills.
  fan.settings().fill = FillMode::Always;
  Run(11);
  EXPECT_EQ(fan.loadsRequested(AdSandbox::Format::Banner), fan0 + 2);
  EXPECT_EQ(ads->index, 0);
  // The automatic attempts (every 10 real seconds) show it once it is there, then stop.
  Run(10.5);
  EXPECT_EQ(AdSandbox::VisibleBanners(), std::vector<std::string>{"Audience Network"});
  EXPECT_TRUE(AdsController::isBannerShowed);
}

TEST_F(AdsControllerTest, TheAutomaticBannerComesFiveRealSecondsAfterAListAndNotWhilePaused) {
  Start("yyy");
  Configure("FAN", "", "");  // an Audience Network banner waits to be shown
  Run(1);                    // loaded
  Time::SetTimeScale(0);
  Run(10);
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());  // paused: the countdown holds
  Time::SetTimeScale(1);
  Run(3.5);
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());
  Run(1);
  EXPECT_EQ(AdSandbox::VisibleBanners(), std::vector<std::string>{"Audience Network"});

  // Hidden by the game: every listed network that has one hides it.
  Tarnix::Bridge::BridgeController::instance->HideBannerAD();
  Run(0.1);
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());
}

TEST_F(AdsControllerTest, NoBannerLoadsWhileAdsAreSwitchedOff) {
  Tarnix::Bridge::BridgeController::SetCanShowAds(false);
  Start("yyy");
  const int before = AdSandbox::AdMob().loadsRequested(AdSandbox::Format::Banner);
  Configure("ADMOB", "", "");
  Run(12);
  EXPECT_EQ(AdSandbox::AdMob().loadsRequested(AdSandbox::Format::Banner), before);
  EXPECT_TRUE(AdSandbox::VisibleBanners().empty());
}

TEST_F(AdsControllerTest, BackOnlineEveryListedNetworkReloadsOnce) {
  Start("yyy");
  Configure("", "ADMOB-UNITY", "FAN");
  auto& admob = AdSandbox::AdMob();
  auto& fan = AdSandbox::AudienceNetwork();
  const int inter0 = admob.loadsRequested(AdSandbox::Format::Interstitial);
  const int reward0 = fan.loadsRequested(AdSandbox::Format::Rewarded);
  LogCapture log;
  Application::SetInternetReachable(false);
  Run(2);
  EXPECT_EQ(log.Count("Mat mang roi con dau"), 1);
  Application::SetInternetReachable(true);
  Run(2);
  EXPECT_EQ(log.Count("Co mang roi LOAD lai thoi"), 1);
  EXPECT_EQ(admob.loadsRequested(AdSandbox::Format::Interstitial), inter0 + 1);
  EXPECT_EQ(fan.loadsRequested(AdSandbox::Format::Rewarded), reward0 + 1);
}

TEST_F(AdsControllerTest, NativeAdsGoToAdMobOnlyWhenTheConfigurationSaysAdMob) {
  Settings::SetForTesting("ads.admob.native_id", "\"ca-app-pub-0000000000000000/0000000000\"");
  Start("yyy");
  auto& admob = AdSandbox::AdMob();
  int done = 0, failed = 0;
  auto load = [&] {
    ads->LoadNative(
        nullptr, nullptr, nullptr, [&](const Tarnix::NativeAdsModel&) { ++done; },
        [&] { ++failed; });
    Run(1);
  };
  const int before = admob.loadsRequested(AdSandbox::Format::Native);
  Configure("", "", "", "FAN");
  load();
  EXPECT_EQ(admob.loadsRequested(AdSandbox::Format::Native), before);
  EXPECT_EQ(done + failed, 0);
  Configure("", "", "", "ADMOB");
  Configure("", "", "", "");  // an empty value keeps the previous one
  load();
  EXPECT_EQ(admob.loadsRequested(AdSandbox::Format::Native), before + 1);
  EXPECT_EQ(done, 1);
  Settings::SetForTesting("ads.admob.native_id", "\"\"");
}

}  // namespace
