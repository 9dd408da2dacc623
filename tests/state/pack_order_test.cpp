#include "state/pack_order.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "platform/data/prefs_test_support.h"
#include "state/progress.h"
#include "state/secure_prefs.h"

using prefs_test::PrefsTest;
using Tossa::Utils;

namespace {

// A player of the first order: levels 1-10 won (3 and 10 on their later numbers 26 and 20, 4 on
// 10's old place), level 11 reached, the video of old slot 11 watched and slot 12's still held.
void WriteFirstOrderSave() {
  LevelController::SetUnlockLevel(11);
  for (int level = 1; level <= 10; ++level) {
    LevelController::SetNumStar(level, 1 + level % 3);
    LevelController::SetHightScore(level, 1000 * level);
    LevelController::SetLevelPlayed(level, true);
    Utils::IncreaseNumAttempts(level);
  }
  Utils::IncreaseNumAttempts(11);
  LevelController::SetUnlockLevelQC(12, false);
  LevelController::SetCheckQC(true);
}

// What each level of the first order earned must be found on its number in this order.
void ExpectMoved() {
  std::set<int> won;
  for (int old = 1; old <= 10; ++old) {
    const int now = PackOrder::CurrentNumberOf(old, 1);
    won.insert(now);
    SCOPED_TRACE("old level " + std::to_string(old) + " now " + std::to_string(now));
    EXPECT_EQ(LevelController::GetNumStar(now, 0), 1 + old % 3);
    EXPECT_EQ(LevelController::GetHightScore(now, 0), 1000 * old);
    EXPECT_TRUE(LevelController::GetLevelPlayed(now));
    EXPECT_EQ(Utils::GetNumAttempts(now), 1);
    EXPECT_TRUE(LevelController::IsLevelOpen(now)) << "a won level stays open where it went";
  }
  EXPECT_EQ(Utils::GetNumAttempts(PackOrder::CurrentNumberOf(11, 1)), 1);
  for (int level = 1; level <= 50; ++level) {
    if (won.count(level)) continue;
    EXPECT_EQ(LevelController::GetNumStar(level, 0), 0) << level;
    EXPECT_FALSE(LevelController::GetLevelPlayed(level)) << level;
  }
  // The unlock level and the video locks belong to the map's slots, not to levels.
  EXPECT_EQ(LevelController::GetUnlockLevel(), 11);
  EXPECT_FALSE(LevelController::GetUnlockLevelQC(12));
  int open = 0;
  for (int level = 1; level <= 11; ++level)
    open += LevelController::IsLevelOpen(level);
  EXPECT_EQ(open, 11) << "eleven levels were open and eleven stay open";
  EXPECT_EQ(CPlayerPrefs::GetDouble(PackOrder::kVersionKey, 0), PackOrder::kVersion);
}

}  // namespace

// Two levels sent to one number would lose one's records: the table must be a permutation,
// with the first level and the finale where they were.
TEST(PackOrder, EveryOldLevelHasItsOwnNumber) {
  std::set<int> numbers;
  for (int old = 1; old <= 50; ++old)
    numbers.insert(PackOrder::CurrentNumberOf(old, 1));
  EXPECT_EQ(numbers.size(), 50u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 50);
  EXPECT_EQ(PackOrder::CurrentNumberOf(1, 1), 1);
  EXPECT_EQ(PackOrder::CurrentNumberOf(50, 1), 50);
  EXPECT_EQ(PackOrder::CurrentNumberOf(51, 1), 51);
  EXPECT_EQ(PackOrder::CurrentNumberOf(3, PackOrder::kVersion), 3);
}

TEST_F(PrefsTest, ANewInstallGetsTheVersionAndNoRecords) {
  EXPECT_TRUE(PackOrder::MigrateSave());
  Reopen();
  EXPECT_EQ(CPlayerPrefs::GetDouble(PackOrder::kVersionKey, 0), PackOrder::kVersion);
  for (int level : {1, 3, 26, 50}) {
    EXPECT_FALSE(CPlayerPrefs::HasKey(PrefKeys::HIGHT_STAR + std::to_string(level)));
    EXPECT_FALSE(CPlayerPrefs::HasKey(PrefKeys::LEVEL_PLAYED + std::to_string(level)));
  }
  EXPECT_FALSE(PackOrder::MigrateSave());
  // What is won after that stays where it was won.
  LevelController::SetNumStar(3, 2);
  Reopen();
  EXPECT_FALSE(PackOrder::MigrateSave());
  EXPECT_EQ(LevelController::GetNumStar(3, 0), 2);
}

TEST_F(PrefsTest, AnOldSaveMovesEachLevelsRecordsOnceAndForAll) {
  WriteFirstOrderSave();
  CPlayerPrefs::Save();
  EXPECT_TRUE(PackOrder::MigrateSave());
  Reopen();
  ExpectMoved();
  // Later starts (each migrates) leave the moved save as it is.
  for (int start = 0; start < 2; ++start) {
    EXPECT_FALSE(PackOrder::MigrateSave());
    Reopen();
    ExpectMoved();
  }
}

// The records and the version reach the disk in one transaction: a kill before it leaves the old
// save whole, and the next start moves it.
TEST_F(PrefsTest, AKillWhileMovingLosesNothing) {
  WriteFirstOrderSave();
  CPlayerPrefs::Save();
  PlayerPrefs::Close();
  const auto dir = m_dir.Path();
  const pid_t child = prefs_test::ForkUntilReady(
      [&] { return PlayerPrefs::Open(dir) && PackOrder::MoveRecords(); });
  ASSERT_GT(child, 0);
  ASSERT_TRUE(prefs_test::KillChild(child));

  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_FALSE(PlayerPrefs::HasKey(PackOrder::kVersionKey));
  for (int level = 1; level <= 10; ++level) {
    EXPECT_EQ(LevelController::GetNumStar(level, 0), 1 + level % 3) << level;
    EXPECT_EQ(LevelController::GetHightScore(level, 0), 1000 * level) << level;
  }
  EXPECT_TRUE(PackOrder::MigrateSave());
  Reopen();
  ExpectMoved();
}
