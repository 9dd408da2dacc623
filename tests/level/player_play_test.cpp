// A player's own level played in the game scene: it pays nothing, moves none of the game's
// progress, keeps its own best stars, and leads back to where it was opened from.

#include "level/player_play.h"

#include <gtest/gtest.h>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "level/player_levels.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_canvas.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/dialog.h"
#include "widgets/localized_text.h"

namespace {
// Every test here plays a saved copy of level 1, so anything wrongly credited to the game's own
// progress would show up under level 1.
class PlayerPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The game's level 1 saved as a player level: its stored throw wins it.
    const auto saved =
        PlayerLevels::Save(*Files::Read(Paths::AssetDir() / "levels" / "Level_1.json"), error);
    ASSERT_TRUE(saved) << error;
    path = *saved;
    game.Seconds(0.5);
  }
  // The session is reached without an object and would outlive the fixture; ending it here also
  // covers a test that stopped before leaving the level.
  void TearDown() override { PlayerPlay::End(); }

  // The play scene is not up when PlayerPlay::Begin returns, so this runs frames for up to 5
  // seconds until both controllers exist, then checks that the level loaded and waits for it to be
  // shown. Tests may throw or press keys straight after it.
  void Begin(int returnScene, bool testPlay) {
    PlayerPlay::Begin({path, returnScene, testPlay});
    ASSERT_TRUE(
        game.RunUntil([] { return MainController::instance && ShootScripts::instance; }, 5));
    ASSERT_FALSE(MainController::instance->levelFailed()) << MainController::instance->loadError();
    ASSERT_TRUE(WaitForLevelShown(game.session()));
  }
  // Presses and releases at the button's place on screen instead of calling its handler, so the
  // tap takes the same way as a player's. An inactive button fails first, with its name.
  void Tap(GameObject* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->activeInHierarchy()) << button->name;
    const Vector2 at = button->GetComponent<RectTransform>()->ScreenPosition();
    game.Press(at.x, at.y);
    game.Release(at.x, at.y);
  }
  // A child that does not exist counts as not shown, just like an inactive one.
  static bool Shown(CompleteDialog* dialog, const char* path) {
    Transform* t = dialog->transform()->Find(path);
    return t && t->gameObject()->activeInHierarchy();
  }

  // Built before SetUp runs, so the harness is already up when the level is saved there.
  GameHarness game{{.scene = kMenuScene}};
  std::filesystem::path path;
};
}  // namespace

TEST_F(PlayerPlayTest, AWinPaysNothingMovesNoProgressAndLeadsBackWhereTheLevelCameFrom) {
  const struct {
    int returnScene;
    bool testPlay;
  } cases[] = {{kMenuScene, false}, {kEditorScene, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.testPlay ? "test-play" : "from the map");
    // Read again on each pass, so the second case is compared with the state the first one left.
    const int balance = CurrencyController::GetBalance();
    const int unlocked = LevelController::GetUnlockLevel();
    const int attempts = Tossa::Utils::GetNumAttempts(1);
    Begin(c.returnScene, c.testPlay);
    EXPECT_TRUE(MainController::instance->playsPlayerLevel());
    // Angle 13, force 0.88 and no delay, the same three values the proof must hand back below.
    LevelResult result = PlayThrows(game.session(), {{13, 0.88f, 0}});
    ASSERT_TRUE(result.won);
    SettleCompletion(game.session(), result, balance);
    EXPECT_GT(result.stars, 0);

    EXPECT_EQ(CurrencyController::GetBalance(), balance) << "no kill coins, no reward";
    EXPECT_EQ(CurrencyController::GetOwed(), 0);
    EXPECT_EQ(LevelController::GetUnlockLevel(), unlocked);
    EXPECT_EQ(LevelController::GetNumStar(1, 0), 0);
    EXPECT_EQ(LevelController::GetHightScore(1, 0), 0);
    EXPECT_FALSE(LevelController::GetLevelPlayed(1));
    EXPECT_EQ(Tossa::Utils::GetNumAttempts(1), attempts);
    // On the second pass the first win is already on record, so this also needs the same throw to
    // earn no fewer stars than before.
    EXPECT_EQ(PlayerLevels::BestStars(path), result.stars);

    // A test-play's winning throws are kept for the editor, as a replay makes them.
    const auto proof = PlayerPlay::TakeProof();
    // Only the test-play leaves a proof; a level opened from the map must give an empty result.
    ASSERT_EQ(proof.has_value(), c.testPlay);
    if (proof) {
      ASSERT_EQ(proof->size(), 1u);
      EXPECT_EQ((*proof)[0].angel, 13);
      EXPECT_FLOAT_EQ((*proof)[0].force, 0.88f);
      EXPECT_FLOAT_EQ((*proof)[0].delay, 0);
    }

    CompleteDialog* dialog = CompleteDialog::instance;
    ASSERT_NE(dialog, nullptr);
    for (const char* gone : {"Window/Complete/Next", "Window/Complete/Video",
                             "Window/Complete/Reward", "Window/Complete/Shop"})
      EXPECT_FALSE(Shown(dialog, gone)) << gone;
    EXPECT_TRUE(Shown(dialog, "Window/Complete/Replay"));
    Transform* menu = dialog->transform()->Find("Window/Complete/Menu");
    ASSERT_NE(menu, nullptr);
    // The same Menu button serves both ways back, and its label key tells the player which one it
    // will take.
    EXPECT_EQ(menu->Find("Label")->gameObject()->GetComponent<LocalizedText>()->key,
              c.testPlay ? "complete.to_editor" : "common.menu");
    Tap(menu->gameObject());
    ASSERT_TRUE(
        game.RunUntil([&] { return SceneManager::GetActiveSceneIndex() == c.returnScene; }, 10));
    // Leaving through the button has to end the session by itself, since TearDown has not run yet
    // and the next pass begins a new one.
    EXPECT_EQ(PlayerPlay::Current(), nullptr);
  }
}

TEST_F(PlayerPlayTest, ThePausesMenuLeadsBackToTheReturnSceneAndEndsTheSession) {
  Begin(kEditorScene, true);
  game.Key(KeyCode::Escape);
  game.Seconds(0.5);
  ASSERT_NE(FindObjectOfType<PauseDialog>(), nullptr);
  // What Menu does once its interstitial is over.
  PauseDialog::GotoMenu();
  ASSERT_TRUE(
      game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == kEditorScene; }, 10));
  EXPECT_EQ(PlayerPlay::Current(), nullptr);
  // This static member outlasts the scene, so it must be cleared on leaving, or a later level's
  // pause menu would still find it set.
  EXPECT_EQ(PauseDialog::leaveLevel, nullptr);
}
