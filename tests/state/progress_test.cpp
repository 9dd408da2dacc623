/*
 * Checks the player's progress records kept through LevelController and Tossa::Utils: defaults,
 * key names, best scores, booster changes, attempt counts and the rating time. Tests write through
 * the typed setters and often read the entry back under its literal key, so a setter and getter
 * that agree on a wrong key are still caught. They count on the fixture handing them an empty
 * store.
 */
#include "state/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

#include "platform/data/prefs_test_support.h"
#include "state/secure_prefs.h"

using prefs_test::PrefsTest;
using Tossa::Utils;

TEST_F(PrefsTest, FreshInstallReadsEveryDefaultAndStoresNothing) {
  EXPECT_EQ(LevelController::GetCurrentLevel(), 1);
  EXPECT_EQ(LevelController::GetUnlockLevel(), 1);
  // A level without a stored lock reads as open, whichever level is asked.
  for (int level : {1, 2, 37})
    EXPECT_TRUE(LevelController::GetUnlockLevelQC(level));
  EXPECT_FALSE(LevelController::GetCheckQC());
  EXPECT_EQ(LevelController::GetNumStar(3, 0), 0);
  EXPECT_EQ(LevelController::GetHightScore(3, 0), 0);
  EXPECT_FALSE(LevelController::GetLevelPlayed(3));
  EXPECT_TRUE(LevelController::GetHowToPlay());
  EXPECT_EQ(LevelController::GetLanguage(), 0);
  EXPECT_EQ(LevelController::GetSceneCurrent(), 0);
  EXPECT_EQ(Utils::GetBoosterNumber(0), 3);
  EXPECT_EQ(Utils::GetBoosterNumber(2), 3);
  EXPECT_EQ(Utils::GetCharacterID(), 0);
  EXPECT_FALSE(Utils::GetCharacterActive(0));
  EXPECT_FALSE(Utils::GetCharacterEquip(0));
  EXPECT_FALSE(Utils::GetDefaultGame());
  EXPECT_EQ(Utils::GetNumAttempts(5), 0);
  EXPECT_EQ(Utils::GetAskRateTime(), 0.0);
  // Reopening from the same directory looks at what was saved: a getter that stored its default
  // while reading would leave the key behind.
  PlayerPrefs::Close();
  ASSERT_TRUE(PlayerPrefs::Open(m_dir.Path()));
  EXPECT_FALSE(PlayerPrefs::HasKey("current_level"));
}

// The key names are the save format: each record must land under its own.
TEST_F(PrefsTest, RecordsAreStoredUnderTheirKeys) {
  struct Case {
    std::function<void()> write;
    const char* key;
    int expected;
  };
  const std::vector<Case> cases = {
      {[] { LevelController::SetCurrentLevel(12); }, "current_level", 12},
      {[] { LevelController::SetUnlockLevel(13); }, "unlocked_level", 13},
      {[] { LevelController::SetUnlockLevelQC(9, false); }, "unlocked_level_QC9", 0},
      {[] { LevelController::SetCheckQC(true); }, "watchVideo", 1},
      {[] { LevelController::SetLevelPlayed(4, true); }, "level_played_4", 1},
      {[] { LevelController::SetHowToPlay(false); }, "how_to_play", 0},
      {[] { LevelController::SetLanguage(2); }, "language_current", 2},
      {[] { LevelController::SetSceneCurrent(1); }, "scene_current", 1},
      {[] { Utils::SetBoosterNumber(2, 8); }, "booster_2", 8},
      {[] { Utils::SetCharacterID(3); }, "character_", 3},
      {[] { Utils::SetCharacterActive(3, true); }, "character_3", 1},
      {[] { Utils::SetCharacterEquip(3, true); }, "character_current_3", 1},
      {[] { Utils::SetDefaultGame(); }, "default_", 1},
  };
  // The fallback -1 is no case's expected value, so a missing key fails even where 0 is expected.
  for (const auto& c : cases) {
    c.write();
    EXPECT_EQ(CPlayerPrefs::GetInt(c.key, -1), c.expected) << c.key;
  }
  EXPECT_EQ(LevelController::GetCurrentLevel(), 12);
  // Level 9 was locked above, while level 10 has no entry and keeps the default.
  EXPECT_FALSE(LevelController::GetUnlockLevelQC(9));
  EXPECT_TRUE(LevelController::GetUnlockLevelQC(10));
  EXPECT_FALSE(LevelController::GetHowToPlay());
  EXPECT_TRUE(Utils::GetCharacterEquip(3));
  EXPECT_FALSE(Utils::GetCharacterEquip(2));
}

TEST_F(PrefsTest, BestStarsAndScoresNeverDrop) {
  LevelController::SetNumStar(4, 3);
  EXPECT_EQ(CPlayerPrefs::GetInt("num_star_level_4", -1), 3);
  // Two stars after three must leave the record at 3.
  LevelController::SetNumStar(4, 2);
  EXPECT_EQ(LevelController::GetNumStar(4, 0), 3);
  LevelController::SetHightScore(7, 800);
  LevelController::SetHightScore(7, 500);
  EXPECT_EQ(CPlayerPrefs::GetInt("hight_score7", -1), 800);
  LevelController::SetHightScore(7, 900);
  EXPECT_EQ(LevelController::GetHightScore(7, 0), 900);
  // Level 8 has no score, so the caller's 55 comes back.
  EXPECT_EQ(LevelController::GetHightScore(8, 55), 55);
}

TEST_F(PrefsTest, ChangingBoostersStoresTheSumAndNotifiesSubscribers) {
  // The listeners hold references to these vectors, while the callback belongs to Utils and
  // outlives the test, so both must be unsubscribed before the end.
  std::vector<int> first;
  std::vector<int> second;
  auto a = Utils::onBoosterNumberChanged.Subscribe([&](int id) { first.push_back(id); });
  // Booster 1 has no entry yet, so the sum starts from the default: 3 - 1 = 2. Listeners are given
  // the booster's id, not the new count.
  Utils::ChangeBoosterNumber(1, -1);
  EXPECT_EQ(CPlayerPrefs::GetInt("booster_1", -1), 2);
  EXPECT_EQ(first, std::vector<int>{1});

  // A listener may leave from inside the call; the others still hear it, in order.
  Callback<int32_t>::Token b = 0;
  // The token is declared first because the lambda captures it by reference and reads it when
  // called, after Subscribe has returned.
  b = Utils::onBoosterNumberChanged.Subscribe([&](int id) {
    second.push_back(id);
    Utils::onBoosterNumberChanged.Unsubscribe(b);
  });
  // The second listener hears id 0 and leaves, so the next change reaches the first alone. The
  // counts become 3 + 5 = 8 and 2 - 2 = 0.
  Utils::ChangeBoosterNumber(0, 5);
  Utils::ChangeBoosterNumber(1, -2);
  EXPECT_EQ(Utils::GetBoosterNumber(0), 8);
  EXPECT_EQ(Utils::GetBoosterNumber(1), 0);
  EXPECT_EQ(first, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(second, std::vector<int>{0});

  Utils::onBoosterNumberChanged.Unsubscribe(a);
  // Unsubscribing a token that has already left must do no harm.
  Utils::onBoosterNumberChanged.Unsubscribe(a);
  EXPECT_FALSE(Utils::onBoosterNumberChanged.HasSubscribers());
  Utils::ChangeBoosterNumber(1, -1);  // no check: callers test the count before spending
  EXPECT_EQ(Utils::GetBoosterNumber(1), -1);
  EXPECT_EQ(first.size(), 3u);
}

TEST_F(PrefsTest, AttemptsCountUpPerLevel) {
  Utils::IncreaseNumAttempts(5);
  Utils::IncreaseNumAttempts(5);
  Utils::IncreaseNumAttempts(6);
  EXPECT_EQ(CPlayerPrefs::GetInt("num_attempt_level_5", -1), 2);
  EXPECT_EQ(Utils::GetNumAttempts(6), 1);
}

TEST_F(PrefsTest, AskRateTimeIsLocalSecondsInAPlainEntry) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is the zone's offset in seconds east of UTC; at UTC+7 it adds 25200.
  double expected = static_cast<double>(now + local.tm_gmtoff);
  Utils::SetAskRateTime();
  double stored = Utils::GetAskRateTime();
  // The clock is read once here and again by the setter, hence the tolerance.
  EXPECT_NEAR(stored, expected, 5.0);
  // Reading past CPlayerPrefs shows that the entry is unencrypted decimal text.
  EXPECT_EQ(CPlayerPrefs::StringToDouble(PlayerPrefs::GetString("ask_rate_time")), stored);
}
