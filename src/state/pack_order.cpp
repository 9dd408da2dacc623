#include "state/pack_order.h"

#include <array>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "state/secure_prefs.h"

namespace {

// Version 1 to 2: the number each level of the first order has now (level 1 first), as
// tools/reorder_levels.py printed it when it moved the files.
constexpr std::array<int, 50> kFromFirstOrder = {1,  2,  26, 10, 9,  6,  5,  8,  7,  20, 19, 4,  18,
                                                 16, 15, 3,  11, 17, 29, 12, 25, 14, 40, 30, 13, 24,
                                                 39, 21, 22, 27, 46, 48, 28, 38, 31, 41, 36, 45, 23,
                                                 32, 35, 37, 43, 47, 42, 33, 44, 34, 49, 50};

// The records that belong to a level rather than to its place on the map. All are ints in the
// store (the played mark is a bool, stored as 1 or 0 the same way).
constexpr std::array<const char*, 4> kPerLevel = {PrefKeys::HIGHT_STAR, PrefKeys::HIGHT_SCORE,
                                                  PrefKeys::LEVEL_PLAYED, "num_attempt_level_"};

std::string Key(const char* prefix, int level) {
  return prefix + std::to_string(level);
}

int StoredVersion() {
  // A save with no version was written by the first order; a new install has no records to
  // move and gets the version with its first save.
  return static_cast<int>(CPlayerPrefs::GetDouble(PackOrder::kVersionKey, 1.0));
}

}  // namespace

int PackOrder::CurrentNumberOf(int oldLevel, int fromVersion) {
  if (fromVersion >= kVersion || oldLevel < 1 ||
      oldLevel > static_cast<int>(kFromFirstOrder.size()))
    return oldLevel;
  return kFromFirstOrder[static_cast<size_t>(oldLevel - 1)];
}

bool PackOrder::MoveRecords() {
  const int from = StoredVersion();
  if (from >= kVersion) return false;
  constexpr int kCount = static_cast<int>(kFromFirstOrder.size());
  int moved = 0;
  for (const char* prefix : kPerLevel) {
    // Every old record is read before any is written: the numbers are a permutation of the
    // same keys.
    std::array<std::optional<int>, kFromFirstOrder.size()> values;
    for (int level = 1; level <= kCount; ++level)
      if (CPlayerPrefs::HasKey(Key(prefix, level)))
        values[static_cast<size_t>(level - 1)] = CPlayerPrefs::GetInt(Key(prefix, level), 0);
    for (int level = 1; level <= kCount; ++level)
      if (values[static_cast<size_t>(level - 1)]) CPlayerPrefs::DeleteKey(Key(prefix, level));
    for (int level = 1; level <= kCount; ++level) {
      const auto& value = values[static_cast<size_t>(level - 1)];
      if (!value) continue;
      CPlayerPrefs::SetInt(Key(prefix, CurrentNumberOf(level, from)), *value);
      ++moved;
    }
  }
  CPlayerPrefs::SetDouble(kVersionKey, kVersion);
  if (moved > 0)
    Debug::Log("PROGRESS: " + std::to_string(moved) + " level records moved to the pack's order " +
               std::to_string(kVersion));
  return true;
}

bool PackOrder::MigrateSave() {
  if (!MoveRecords()) return false;
  CPlayerPrefs::Save();
  return true;
}
