// The native ad panel over the real services: the bridge's actions, the mediation controller and
// the AdMob adapter with its sandbox network, panels made from the game's own panel template.

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/settings.h"
#include "platform/ui/ui.h"
#include "services/ad_fixture.h"
#include "services/ads_controller.h"
#include "services/native_ads_panel.h"

using Tarnix::AdsController;
using Tarnix::DontDestroyOnLoadNative;
using Tarnix::UINativeAds;
using Tarnix::Bridge::BridgeController;

namespace {

// The inner quotes are part of the value: SetForTesting takes a string with its quotes, while a
// boolean goes in bare, as in the map test below.
constexpr const char* kNativeId = "\"ca-app-pub-0000000000000000/0000000000\"";

class NativePanelTest : public ads_test::AdFixture {
 protected:
  void SetUp() override {
    // These statics outlast a test, so they are cleared before the services are made again.
    Tarnix::ServiceHooks::Reset();
    Tarnix::IAdsMediationHost::instance = nullptr;
    Settings::SetForTesting("ads.admob.native_id", kNativeId);
    Instantiate(Assets::LoadTemplate("Services"));
    // The new objects get a frame to start in before the controller's instance is read.
    Frame();
    ads = AdsController::instance;
    ASSERT_NE(ads, nullptr);
    ads->SetAdsData("", "", "", "ADMOB", 1, 0, 0, 0, 0, 1);
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override { Settings::Load(); }

  // The number and shape are written after Instantiate but before the frame, so the panel already
  // has them when it starts.
  UINativeAds* Panel(int id, bool bannerShape = false) {
    GameObject* object = Instantiate(Assets::LoadTemplate("NativeAdPanel"), canvas->transform());
    auto* panel = object->GetComponent<UINativeAds>();
    panel->idNative = id;
    panel->isBannerShape = bannerShape;
    Frame();  // the panel starts and subscribes
    return panel;
  }
  // A running total, so tests read it first and compare against that reading.
  int NativeLoads() const { return AdSandbox::AdMob().loadsRequested(AdSandbox::Format::Native); }
  // Counts direct children only, each by its own active flag; together with Children it tells a
  // fully shown panel from a hidden one.
  static int ActiveChildren(const UINativeAds* panel) {
    int n = 0;
    for (int i = 0; i < panel->transform()->childCount(); ++i)
      n += panel->transform()->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    return n;
  }
  static int Children(const UINativeAds* panel) { return panel->transform()->childCount(); }
  BridgeController& bridge() { return *BridgeController::instance; }

  AdsController* ads = nullptr;
  GameObject* canvas = nullptr;
};

TEST_F(NativePanelTest, APanelLoadsByItsNumberAndShowsWhenItsAdArrives) {
  UINativeAds* one = Panel(1);
  UINativeAds* two = Panel(2);
  const int loads = NativeLoads();

  bridge().ShowNative();  // before any ad: nothing shows, the wish is remembered
  EXPECT_TRUE(one->showing);
  EXPECT_EQ(ActiveChildren(one), 0);

  bridge().LoadNative(1);
  EXPECT_EQ(NativeLoads(), loads + 1) << "only panel 1 asks for an ad";
  // The request is counted as soon as LoadNative is called; the ad itself needs this second to
  // arrive.
  Run(1);
  ASSERT_TRUE(one->success);
  EXPECT_FALSE(two->success);
  // ShowNative is not called again: the wish stored before the load shows the panel. Panel 2 heard
  // the same wish but has no ad, so it stays hidden.
  EXPECT_EQ(ActiveChildren(one), Children(one)) << "shown at once when the ad arrived";
  EXPECT_EQ(ActiveChildren(two), 0);
  // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
  // ad's number open.
  EXPECT_EQ(one->header->text.rfind("AdMob test ad #", 0), 0u) << one->header->text;
  EXPECT_EQ(one->txtAction->text, "Install");
  ASSERT_TRUE(one->mainImg->texture);
  ASSERT_TRUE(one->icon->texture);
  ASSERT_TRUE(one->adChoiceRawImg->texture);
  EXPECT_FALSE(one->actionImg->texture) << "AdMob never fills the call-to-action picture";
  // 400 x 200 in the template's 150 x 96 box.
  const Vector2 size = one->mainImg->GetComponent<RectTransform>()->sizeDelta;
  EXPECT_FLOAT_EQ(size.x, 150);
  EXPECT_FLOAT_EQ(size.y, 75);

  bridge().LoadNative(1);
  Run(1);
  EXPECT_EQ(NativeLoads(), loads + 1) << "a loaded panel asks for nothing more";

  bridge().HideNative();
  EXPECT_EQ(ActiveChildren(one), 0);
  EXPECT_FALSE(one->showing);
  // Hiding keeps the ad: the panel comes back without another load, which the total at the end
  // confirms.
  bridge().ShowNative();
  EXPECT_EQ(ActiveChildren(one), Children(one));

  // Another number empties panel 1; its own number then loads a fresh ad.
  bridge().LoadNative(2);
  // Checked before time runs on, so the emptying must happen inside LoadNative itself, not when
  // panel 2's ad arrives.
  EXPECT_FALSE(one->success);
  EXPECT_EQ(ActiveChildren(one), 0);
  Run(1);
  EXPECT_TRUE(two->success);
  bridge().LoadNative(1);
  // The three are panel 1's first load, panel 2's load and panel 1's fresh one; the repeated call
  // on a loaded panel added none.
  EXPECT_EQ(NativeLoads(), loads + 3);
}

TEST_F(NativePanelTest, TheMainPictureKeepsItsShapeInsideTheBox) {
  struct Case {
    int w, h;
    float maxW, maxH;
    float x, y;
  };
  // The smaller of the two ratios sets the scale. For 100 x 300 in 200 x 200 they are 2 and
  // 0.6667, giving 66.6667 x 200. A picture with no width gives 0 x 0.
  const Case cases[] = {
      {400, 200, 200, 200, 200, 100}, {100, 300, 200, 200, 66.6667f, 200},
      {200, 200, 200, 200, 200, 200}, {400, 200, 150, 96, 150, 75},
      {0, 200, 200, 200, 0, 0},
  };
  for (const Case& c : cases) {
    const Vector2 s = UINativeAds::FitSize(c.w, c.h, c.maxW, c.maxH);
    EXPECT_NEAR(s.x, c.x, 1e-3) << c.w << "x" << c.h;
    EXPECT_NEAR(s.y, c.y, 1e-3) << c.w << "x" << c.h;
  }
}

TEST_F(NativePanelTest, ABannerShapedPanelNeverShowsOrFillsItsMainPicture) {
  UINativeAds* banner = Panel(1, true);
  bridge().LoadNative(1);
  bridge().ShowNative();
  Run(1);
  ASSERT_TRUE(banner->success);
  EXPECT_FALSE(banner->mainImg->texture);
  EXPECT_FALSE(banner->mainImg->gameObject()->activeSelf());
  // The one child left off is the main picture, so this count relies on it being a direct child of
  // the panel in the template.
  EXPECT_EQ(ActiveChildren(banner), Children(banner) - 1);
}

TEST_F(NativePanelTest, APanelDestroyedBeforeItsAdArrivesIsNeverCalled) {
  UINativeAds* panel = Panel(1);
  // The Ref turns false once the object is destroyed, so it can still be tested when the raw panel
  // pointer must no longer be used.
  const Ref<GameObject> object(panel->gameObject());
  bridge().LoadNative(1);
  bridge().ShowNative();
  Destroy(panel->gameObject());
  // Capture starts after the request, so it holds only what follows: the late answer and the calls
  // made once the panel is gone.
  LogCapture log;
  Run(1);
  EXPECT_FALSE(object);
  EXPECT_FALSE(log.Contains("NATIVE ----- load success"));
  // The actions are static and outlive the panel; a subscription left behind would call into a
  // destroyed object.
  EXPECT_FALSE(BridgeController::ACTION_SHOW_NATIVE.HasSubscribers());
  EXPECT_FALSE(BridgeController::ACTION_LOAD_NATIVE.HasSubscribers());
  bridge().ShowNative();
  bridge().LoadNative(1);
  Run(1);
  EXPECT_EQ(log.Count("NATIVE ----- load"), 0) << "no panel is left to answer";
}

TEST_F(NativePanelTest, AFailedLoadSwitchesThePanelOffAndItsStandInOn) {
  AdSandbox::AdMob().settings().fill = AdSandbox::FillMode::Never;
  UINativeAds* panel = Panel(1);
  GameObject* standIn = GameObject::Create("House ad");
  standIn->transform()->SetParent(canvas->transform());
  // It starts switched off, so only the failed load can account for it being on at the end.
  standIn->SetActive(false);
  // Assigned after the panel has started, so the panel has to read it when the load fails.
  panel->objectShowWhenFail = standIn;
  bridge().LoadNative(1);
  bridge().ShowNative();
  Run(1);
  EXPECT_FALSE(panel->success);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_TRUE(standIn->activeSelf());
}

TEST_F(NativePanelTest, OnlyAKeptPanelSurvivesSceneLoadsAndOnlyOneIsKept) {
  auto make = [](bool keep) {
    GameObject* o = GameObject::Create("Kept panel");
    // The object is off while the component is added, so the flag is set before the component
    // wakes.
    o->SetActive(false);
    o->AddComponent<DontDestroyOnLoadNative>()->isDondestroy = keep;
    o->SetActive(true);
    return Ref<GameObject>(o);
  };
  const Ref<GameObject> kept = make(true);
  const Ref<GameObject> duplicate = make(true);
  const Ref<GameObject> plain = make(false);
  Frame();
  // The first kept panel wins: the second is gone within a frame, before any scene is loaded.
  EXPECT_FALSE(duplicate);
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(1, error)) << error;
  Frame();
  EXPECT_TRUE(kept);
  EXPECT_FALSE(plain);
  EXPECT_EQ(DontDestroyOnLoadNative::instance, kept->GetComponent<DontDestroyOnLoadNative>());
}

// The map's panel, as a player meets it: absent by default, shown once the setting is on.
TEST_F(NativePanelTest, TheMapShowsItsPanelOnlyWhenTheSettingIsOn) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    // Set before the scene loads, because the map decides about its panel as it comes up.
    Settings::SetForTesting(Tarnix::NativeAdSlot::kSetting, on ? "true" : "false");
    const int loads = NativeLoads();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(1, error)) << error;
    Run(1.5);
    auto* panel = FindObjectOfType<UINativeAds>();
    EXPECT_EQ(panel != nullptr, on);
    // No bridge call is made here, so the one extra load comes from the map's own panel.
    EXPECT_EQ(NativeLoads(), loads + (on ? 1 : 0));
    if (panel) {
      EXPECT_TRUE(panel->success);
      EXPECT_EQ(ActiveChildren(panel), Children(panel));
    }
  }
}

}  // namespace
