#include "state/records_ahead.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/data/prefs_test_support.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"

namespace {
class RecordsAheadTest : public prefs_test::PrefsTest {
 protected:
  void SetUp() override {
    PrefsTest::SetUp();
    CPlayerPrefs::useRijndael(true);
    CPlayerPrefs::ResetCachesForTesting();
  }
  void TearDown() override {
    CPlayerPrefs::ResetCachesForTesting();
    PrefsTest::TearDown();
  }
};

// A player who has won levels 1 to 3, two of them with all stars, and seen the video locks drawn.
void ThreeLevelsWon() {
  for (int level = 1; level <= 3; ++level) {
    LevelController::RecordWin(level, 3000);
    LevelController::SetNumStar(level, level == 2 ? 2 : 3);
    LevelController::SetLevelPlayed(level, true);
  }
  LevelController::SetCheckQC(true);
  LevelController::SetUnlockLevelQC(7, false);
}

// What the map reads and writes as it opens: its visit count, the video locks, every slot.
void OpenMap() {
  CPlayerPrefs::SetInt("numof_enter_scene_Menu",
                       CPlayerPrefs::GetInt("numof_enter_scene_Menu") + 1);
  if (!LevelController::GetCheckQC()) {
    LevelController::SetCheckQC(true);
    for (int level : {8, 13, 19, 24, 30, 33, 39, 42, 50})
      LevelController::SetUnlockLevelQC(level, false);
  }
  for (int level = 1; level <= kShippedLevels; ++level) {
    LevelController::IsLevelOpen(level);
    LevelController::GetNumStar(level, 0);
  }
  CurrencyController::GetBalance();
}

// A level's attempt from its start to a three-star win paid in full, then Next.
void WinLevel(int level) {
  CPlayerPrefs::SetInt("numof_enter_scene_Game",
                       CPlayerPrefs::GetInt("numof_enter_scene_Game") + 1);
  Tossa::Utils::IncreaseNumAttempts(level);
  LevelController::RecordWin(level, 3000);
  LevelController::SetNumStar(level, 3);
  LevelController::SetLevelPlayed(level, true);
  CurrencyController::Owe(40);
  CurrencyController::CreditOwed(40);
  Tossa::Utils::IncreaseNumAttempts(level + 1);
  LevelController::IsLevelOpen(level + 1);
}
}  // namespace

// Each scene's records are derived before the scene touches them: nothing is left for the
// main thread to derive then, on a first start and for a player well into the game alike.
TEST_F(RecordsAheadTest, AScenesRecordsAreReadyBeforeItTouchesThem) {
  struct Case {
    const char* name;
    std::function<void()> before;
    int scene;
    std::function<void()> touch;
  };
  const std::vector<Case> cases = {
      {"map, first start", [] {}, kMenuScene, OpenMap},
      {"map, three levels won", ThreeLevelsWon, kMenuScene, OpenMap},
      {"level 1, first start", [] { LevelController::SetCurrentLevel(1); }, kGameScene,
       [] { WinLevel(1); }},
      {"level 4 after three", [] { ThreeLevelsWon(), LevelController::SetCurrentLevel(4); },
       kGameScene, [] { WinLevel(4); }},
  };
  for (const Case& c : cases) {
    PlayerPrefs::DeleteAll();
    c.before();
    // As a new run finds the store: no cipher derived yet.
    CPlayerPrefs::ResetCachesForTesting();
    if (c.scene == kGameScene) LevelController::GetCurrentLevel();  // the map's tap wrote it
    const int64_t before = CPlayerPrefs::DerivationsOnCaller();
    RecordsAhead::ForScene(c.scene);
    CPlayerPrefs::AwaitAheadForTesting();
    c.touch();
    EXPECT_EQ(CPlayerPrefs::DerivationsOnCaller(), before) << c.name;
  }
}
