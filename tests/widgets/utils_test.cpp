/*
 * Checks the CUtils helpers from outside: a test builds its own GameHarness, calls a helper, then
 * looks for the effect in the preference store, a service hook or the live scene. Counters and
 * flags are read back through CPlayerPrefs under their literal keys, so those key names are part
 * of what is tested. The scene tests need a frame to run between the call and the check.
 */
#include "widgets/utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "platform/core/scene_manager.h"
#include "platform/data/prefs_store.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

namespace {

// The key is "numof_enter_scene_" plus the scene name, so "Menu" and "Game" count apart. The
// helper returns the count after adding one, which makes a first visit 1.
TEST(CUtils, EnterSceneCountersCountPerSceneInTheSecureStore) {
  GameHarness game;
  EXPECT_EQ(CUtils::IncreaseNumofEnterScene("Menu"), 1);
  EXPECT_EQ(CUtils::IncreaseNumofEnterScene("Menu"), 2);
  EXPECT_EQ(CUtils::IncreaseNumofEnterScene("Game"), 1);
  EXPECT_EQ(CPlayerPrefs::GetInt("numof_enter_scene_Menu"), 2);
  // Stored encrypted: the engine entry is text, not the plain number.
  EXPECT_EQ(PlayerPrefs::GetType("numof_enter_scene_Menu"), PrefType::String);
  // Writing 41 behind the helper's back proves that it reads the store on each call: 41 + 1 = 42,
  // where a count kept in memory would give 3.
  CPlayerPrefs::SetInt("numof_enter_scene_Menu", 41);
  EXPECT_EQ(CUtils::IncreaseNumofEnterScene("Menu"), 42);
}

TEST(CUtils, StartUpRecords) {
  GameHarness game;
  EXPECT_FALSE(CUtils::IsGameInitialzied());
  CUtils::SetInitGame();
  EXPECT_TRUE(CUtils::IsGameInitialzied());
  CUtils::SetAndroidVersion("1.2");
  CUtils::SetIOSVersion("1.3");
  CUtils::SetWindowsPhoneVersion("1.4");
  EXPECT_EQ(CPlayerPrefs::GetString("android_version"), "1.2");
  EXPECT_EQ(CPlayerPrefs::GetString("ios_version"), "1.3");
  EXPECT_EQ(CPlayerPrefs::GetString("wp_version"), "1.4");
}

// Counts the store-page requests. The other two overrides do nothing and are there so that the
// interface can be instantiated.
struct StorePage : Tarnix::ICommunity {
  int opened = 0;
  void RateGame() override { ++opened; }
  void OpenFacebookTarnix() override {}
  void OpenInstagramTarnix() override {}
};

TEST(CUtils, RatingOpensTheStorePageOnceAndIsRemembered) {
  GameHarness game;
  StorePage page;
  Tarnix::ServiceHooks::community = &page;
  GameObject::Create("Bridge")->AddComponent<Tarnix::Bridge::BridgeController>();
  EXPECT_FALSE(CUtils::IsGameRated());
  CUtils::RateGame();
  EXPECT_EQ(page.opened, 1);
  EXPECT_TRUE(CUtils::IsGameRated());
  EXPECT_TRUE(CPlayerPrefs::GetBool("rate_game", false));
  // The hook is static and points at the local page, so it has to be dropped before page goes out
  // of scope.
  Tarnix::ServiceHooks::Reset();
}

TEST(CUtils, LocalTimeInSecondsDaysAndMilliseconds) {
  GameHarness game;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is the zone's offset east of UTC in seconds, so at UTC+2 the expected value is the
  // epoch time plus 7200.
  const double expected = static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
  const double t = CUtils::GetCurrentTime();
  EXPECT_NEAR(t, expected, 2.0);
  // The clock is read anew by each call, hence the tolerances: 1e-4 of a day is 8.64 s, and 2000
  // ms is 2 s.
  EXPECT_NEAR(CUtils::GetCurrentTimeInDays(), t / 86400.0, 1e-4);
  EXPECT_NEAR(CUtils::GetCurrentTimeInMills(), t * 1000.0, 2000.0);
}

TEST(CUtils, ChildrenInSiblingOrderAndRandomPicksCoverTheList) {
  GameHarness game;
  GameObject* parent = GameObject::Create("Parent");
  std::vector<Transform*> made;
  for (const char* name : {"A", "B", "C"}) {
    GameObject* child = GameObject::Create(name);
    child->transform()->SetParent(parent->transform());
    made.push_back(child->transform());
  }
  // Moving C to the front makes sibling order C, A, B, which differs from the order of creation.
  made[2]->SetSiblingIndex(0);
  EXPECT_EQ(CUtils::GetChildren(parent->transform()),
            (std::vector<Transform*>{made[2], made[0], made[1]}));
  EXPECT_TRUE(CUtils::GetChildren(made[0]).empty());
  EXPECT_TRUE(CUtils::GetChildren(nullptr).empty());

  const std::vector<int> list{10, 20, 30, 40};
  std::map<int, int> seen;
  // An even pick gives about 100 hits per value in 400 draws, with a standard deviation near 9, so
  // the floor of 50 leaves room for chance.
  for (int i = 0; i < 400; ++i)
    ++seen[CUtils::GetRandom(list)];
  ASSERT_EQ(seen.size(), list.size());
  for (auto& [value, count] : seen)
    EXPECT_GT(count, 50) << value;
  // An empty list yields the element type's zero value, 0 or a null pointer, instead of an
  // out-of-range read.
  EXPECT_EQ(CUtils::GetRandom(std::vector<int>{}), 0);
  EXPECT_EQ(CUtils::GetRandom(std::vector<GameObject*>{}), nullptr);
}

TEST(CUtils, WithoutAFaderTheSceneChangesAtTheEndOfTheFrame) {
  GameHarness game;  // no scene, so no screen fader either
  // The Ref turns false once its object is destroyed, so it shows the moment the old scene is torn
  // down.
  Ref<GameObject> marker = GameObject::Create("Marker");
  CUtils::LoadScene(0, true);
  EXPECT_TRUE(marker);
  game.Frame();
  EXPECT_FALSE(marker);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);

  marker = GameObject::Create("Marker");
  CUtils::ReloadScene(false);
  game.Frame();
  EXPECT_FALSE(marker);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
}

}  // namespace
