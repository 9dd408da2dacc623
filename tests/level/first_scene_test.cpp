// The start-up scene: the first scene's set-up, the loading screen's bar and its load held at
// 0.9, the back key asking to quit, and the development switchboard.

#include "level/first_scene.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

#include "level/main_controller.h"
#include "platform/core/application.h"
#include "platform/core/scene_manager.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"
#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "widgets/dialog.h"
#include "widgets/utils.h"

// The expected width is 720 * width / height: 2400 x 1080 gives 1600, and the upright 1080 x 2400
// gives 324. 2436 x 1125 comes to 1559.04, which has to arrive as the whole number 1559.
TEST(FirstSceneController, TheWidthKeepsTheScreensShapeAtAHeightOf720) {
  const struct {
    int width, height, expected;
  } cases[] = {{2400, 1080, 1600}, {1280, 720, 1280}, {1920, 1080, 1280},
               {2340, 1080, 1560}, {1080, 2400, 324}, {2436, 1125, 1559}};
  for (const auto& c : cases)
    EXPECT_EQ(FirstSceneController::ResolutionWidth(c.width, c.height), c.expected)
        << c.width << " x " << c.height;
}

// No frame is run by the test itself, so everything checked here must be in place by the time the
// harness has opened scene 0.
TEST(FirstSceneController, SetsUpTheGameAndRecordsTheFirstStartOnce) {
  GameHarness game({.scene = 0});
  ASSERT_NE(FirstSceneController::instance, nullptr);
  EXPECT_EQ(Application::targetFrameRate(), 60);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_TRUE(Screen::fullScreen());
  EXPECT_TRUE(CUtils::IsGameInitialzied());
  EXPECT_EQ(CPlayerPrefs::GetString("android_version", ""), "1.0.0");
  EXPECT_EQ(CPlayerPrefs::GetString("ios_version", ""), "1.0");
  EXPECT_EQ(CPlayerPrefs::GetString("wp_version", ""), "1.0.0.0");
}

// The shown progress is compared with the previous frame's and must rise strictly, even though the
// operation behind it may not pass 0.9. A bar that merely copied the operation would stop moving
// while the load is held.
TEST(Loading, TheBarMovesFromTheFirstFrameAndTheMapTakesOverOnceLoaded) {
  GameHarness game({.scene = 0});
  Loading* loading = FindObjectOfType<Loading>();
  ASSERT_NE(loading, nullptr);
  game.Frame();
  ASSERT_NE(loading->operation(), nullptr);
  float last = loading->shownProgress();
  EXPECT_GT(last, 0) << "the first frame shows the load under way";
  // It holds at 0.9 until the screen has faded out, then the map comes.
  for (int frame = 0; frame < 8; ++frame) {
    game.Frame();
    EXPECT_GT(loading->shownProgress(), last) << frame;
    last = loading->shownProgress();
    EXPECT_LE(loading->operation()->progress, 0.9f);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);
  }
  // The hand-over is awaited by condition, for up to 2 seconds, so the test does not depend on the
  // exact frame on which scene 1 becomes active.
  EXPECT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 2));
  EXPECT_NE(DonotDestroyOnLoad::instance, nullptr) << "the services came with the first scene";
}

TEST(FirstSceneController, TheBackKeyAsksToQuitOncePerPressAndADialogTakesItFirst) {
  GameHarness game({.scene = 0});
  for (Loading* loading : FindObjectsOfType<Loading>())
    Destroy(loading);  // stay on the start-up scene
  game.Frame();
  DialogController* dialogs = DialogController::instance;
  ASSERT_NE(dialogs, nullptr);

  game.Key(KeyCode::Escape);
  EXPECT_TRUE(dialogs->IsDialogShowing(DialogType::QuitGame));
  // Kept as a Ref so that it can be tested after the dialog closes: it turns false when its object
  // is gone, where a plain pointer would dangle.
  Ref<Dialog> quit = dialogs->current;
  game.Seconds(0.5);
  // Again: the quit dialog closes; no second one opens.
  game.Key(KeyCode::Escape);
  game.Seconds(0.5);
  EXPECT_FALSE(quit);
  EXPECT_FALSE(dialogs->IsDialogShowing());

  // With the options open, the press closes them and asks nothing.
  dialogs->ShowDialog(DialogType::Option, DialogShow::REPLACE_CURRENT);
  game.Seconds(0.5);
  game.Key(KeyCode::Escape);
  game.Seconds(0.5);
  EXPECT_FALSE(dialogs->IsDialogShowing());
  EXPECT_FALSE(Application::isQuitting());
}

// The first harness lives in its own block so that it is gone before the second one starts. The
// unlock level of 7 serves as a marker: setting coins must leave it alone, and only clearing the
// prefs may bring it back to 1.
TEST(DevelopmentOnly, OffInTheShippedSceneAndSwitchedOnBySettings) {
  {
    GameHarness game({.scene = 0});
    auto* dev = FindObjectOfType<DevelopmentOnly>();
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(dev->setCoin);
    EXPECT_FALSE(dev->clearAllPrefs);
  }
  GameHarness game;
  LevelController::SetUnlockLevel(7);
  Settings::SetForTesting("dev.setCoin", "true");
  Settings::SetForTesting("dev.coins", "777");
  // The settings are written before the component is created, and a frame is run before the result
  // is read. Each later step adds a new DevelopmentOnly object to have the changed settings acted
  // on.
  GameObject::Create("Dev")->AddComponent<DevelopmentOnly>();
  game.Frame();
  // A build without the switches (Release, the package) leaves the player's data alone.
  EXPECT_EQ(CurrencyController::GetBalance(), DevelopmentOnly::kBuiltIn ? 777 : 3000);
  EXPECT_EQ(LevelController::GetUnlockLevel(), 7);

  // Where they exist, an amount that is no balance is refused, never stored wrapped.
  for (const char* amount : {"-1", "-2147483648", "4294967301", "9223372036854775807"}) {
    // A known balance is put back before each amount, so a stored wrong value would show. Cut to
    // 32 bits, 4294967301 (2^32 + 5) would become 5 and 9223372036854775807 would become -1. The
    // log check applies with or without the switches.
    CurrencyController::SetBalance(4551);
    Settings::SetForTesting("dev.coins", amount);
    LogCapture log;
    GameObject::Create("Dev")->AddComponent<DevelopmentOnly>();
    game.Frame();
    EXPECT_EQ(CurrencyController::GetBalance(), 4551) << amount;
    EXPECT_TRUE(log.Contains("DEV:")) << amount;
  }

  Settings::SetForTesting("dev.clearAllPrefs", "true");
  GameObject::Create("Dev")->AddComponent<DevelopmentOnly>();
  game.Frame();
  if (DevelopmentOnly::kBuiltIn)
    EXPECT_EQ(LevelController::GetUnlockLevel(), 1) << "every saved entry is gone";
  else
    EXPECT_EQ(LevelController::GetUnlockLevel(), 7) << "nothing is deleted without the switches";
  // These values are set through a static call and not through the harness, so the test turns the
  // switches off itself for whatever runs after it.
  Settings::SetForTesting("dev.setCoin", "false");
  Settings::SetForTesting("dev.clearAllPrefs", "false");
  Settings::SetForTesting("dev.coins", "0");
}
