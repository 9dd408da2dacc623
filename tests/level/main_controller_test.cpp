// The game scene's controller around the attempt: the back key, saving, the scene's physics
// settings.

#include <gtest/gtest.h>

#include <functional>

#include "app/level_run.h"
#include "level/level_tips.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/core/scene_manager.h"
#include "platform/data/prefs_store.h"
#include "platform/physics/collider2d.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_canvas.h"
#include "play/enemy.h"
#include "play/thrower.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "state/tips.h"
#include "support/harness.h"
#include "widgets/dialog.h"

namespace {
class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();
    dialogs = DialogController::instance;
    ASSERT_NE(dialogs, nullptr);
  }
  // Long enough for a dialog's show or hide animation.
  void Settle() { game.Seconds(0.5); }
  size_t PauseDialogs() { return FindObjectsOfType<PauseDialog>().size(); }

  GameHarness game{{.scene = -1}};
  DialogController* dialogs = nullptr;
};
}  // namespace

// One back press is one action: it opens the pause dialog, and while a dialog shows it goes to
// that dialog alone, so the next press resumes play.
TEST_F(GameSceneTest, BackKeyOpensThePauseAndThenResumesPlay) {
  game.Key(KeyCode::Escape);
  ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Pause));
  EXPECT_EQ(PauseDialogs(), 1u);
  Settle();
  EXPECT_EQ(Time::timeScale(), 0);

  game.Key(KeyCode::Escape);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_LE(PauseDialogs(), 1u);
  Settle();
  EXPECT_FALSE(dialogs->IsDialogShowing());
  EXPECT_EQ(PauseDialogs(), 0u);
  EXPECT_EQ(Time::timeScale(), 1);

  // The same with a dialog that closes at once, uncovering the level in the frame of the press.
  game.Key(KeyCode::Escape);
  Settle();
  ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Pause));
  dialogs->current->hidingAnimation = nullptr;
  game.Key(KeyCode::Escape);
  game.Frame();
  EXPECT_FALSE(dialogs->IsDialogShowing());
  EXPECT_EQ(PauseDialogs(), 0u);
  EXPECT_EQ(Time::timeScale(), 1);
}

// In a level every physics query sees what was broken earlier in the frame, from the level's
// load on (before any blast, the danger watch included); other scenes keep the engine's default.
TEST_F(GameSceneTest, QueriesSeeWhatWasBrokenThisFrameFromTheLevelsLoad) {
  auto enemies = FindObjectsOfType<EliminateScript>();
  ASSERT_FALSE(enemies.empty());
  GameObject* enemy = enemies[0]->gameObject();
  const Vector2 at = enemy->transform()->position();
  Destroy(enemy);
  bool found = false;
  for (Collider2D* c : Physics2D::OverlapCircleAll(at, 0.5f, Physics2D::kAllLayers))
    found = found || c->gameObject() == enemy || c->transform()->IsChildOf(enemy->transform());
  EXPECT_TRUE(found);
  game.Frame();

  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
  EXPECT_FALSE(Physics2D::queriesHitDestroying());
  ASSERT_TRUE(OpenLevel(game.session(), 2, error)) << error;
  EXPECT_TRUE(Physics2D::queriesHitDestroying());
}

// Progress reaches the disk at every moment after which a phone may kill the game: when an
// attempt starts and ends, when the game goes to the background or comes back, and when the
// scene changes; not only at a clean exit.
TEST_F(GameSceneTest, TheStoreIsSavedWheneverTheGameMayBeKilledNext) {
  EXPECT_EQ(Tossa::Utils::GetNumAttempts(1), 1);
  EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges()) << "the attempt's start";
  int probe = 0;
  const struct {
    const char* moment;
    std::function<void()> happen;
  } cases[] = {
      {"the attempt's end",
       [&] {
         ShootScripts::instance->_eliminateCount = 0;
         MainController::instance->CheckWon();
         game.Seconds(2.1);
         EXPECT_EQ(MainController::instance->status, MainController::Status::Completed);
       }},
      {"the trip to the background", [&] { game.session().SetPaused(true); }},
      {"the way back", [&] { game.session().SetPaused(false); }},
      {"a scene change",
       [&] {
         std::string error;
         ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
         // The map writes records of its own as it wakes; its controller saves them with the
         // left scene's on its first frame.
         game.Frame();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    CPlayerPrefs::SetInt("probe", ++probe);
    ASSERT_TRUE(PlayerPrefs::HasUnsavedChanges());
    c.happen();
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
  }
}

// A replay from the pause dialog late in an attempt is a new run of the level: its clock starts
// again from three minutes and runs down to the end of that run, which then ends on its own.
TEST_F(GameSceneTest, AReplayLateInAnAttemptRunsAFreshClockToTheEnd) {
  // A player past the first level's hand, which would hold the clock while it shows.
  Tips::MarkSeen(LevelTips::kHand);
  game.Seconds(1);
  MonoUtils::instance->_time = 20;  // most of the clock spent, with a video's minute
  game.Key(KeyCode::Escape);
  Settle();
  ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Pause));
  Transform* replay = dialogs->current->transform()->Find("Window/Replay");
  ASSERT_NE(replay, nullptr);
  const Vector2 at = replay->gameObject()->GetComponent<RectTransform>()->ScreenPosition();
  game.Press(at.x, at.y);
  game.Release(at.x, at.y);
  // The replay asks first.
  Settle();
  ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::YesNo));
  Transform* yes = dialogs->current->transform()->Find("Window/Yes");
  ASSERT_NE(yes, nullptr);
  const Vector2 yesAt = yes->gameObject()->GetComponent<RectTransform>()->ScreenPosition();
  game.Press(yesAt.x, yesAt.y);
  game.Release(yesAt.x, yesAt.y);
  Ref<MonoUtils> old = MonoUtils::instance;
  ASSERT_TRUE(game.RunUntil([&] { return !old && MonoUtils::instance; }, 5));
  EXPECT_EQ(Time::timeScale(), 1);

  MonoUtils* clock = MonoUtils::instance;
  const double start = Time::timeAsDouble();
  game.Seconds(1);
  EXPECT_NEAR(clock->_time, 179, 0.2);
  EXPECT_EQ(Tossa::Utils::GetNumAttempts(1), 2);
  ASSERT_TRUE(game.RunUntil(
      [] { return MainController::instance->status == MainController::Status::Completed; }, 190));
  EXPECT_GE(Time::timeAsDouble() - start, 179);  // the whole clock, not the old run's rest
  EXPECT_FALSE(MainController::instance->isWin);
  EXPECT_LE(clock->_time, 0);
}
