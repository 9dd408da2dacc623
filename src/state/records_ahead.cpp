#include "state/records_ahead.h"

#include <string>
#include <vector>

#include "platform/data/prefs_store.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"

namespace {
std::string Key(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

std::string EnterKey(int sceneIndex) {
  return std::string("numof_enter_scene_") + kSceneNames[sceneIndex];
}

// A level record is read only where it is stored (a missing one reads as its default without
// its cipher), so only stored ones are worth deriving.
void AddStored(std::vector<std::string>& keys, std::string key) {
  if (PlayerPrefs::HasKey(key)) keys.push_back(std::move(key));
}
}  // namespace

void RecordsAhead::ForScene(int sceneIndex) {
  std::vector<std::string> keys;
  switch (sceneIndex) {
    case kStartScene:
      keys = {"init_game", "android_version", "ios_version", "wp_version", EnterKey(kStartScene)};
      break;
    case kMenuScene: {
      keys = {EnterKey(kMenuScene), PrefKeys::WATCHVIDEO, PrefKeys::UNLOCK_LEVEL,
              PrefKeys::CURRENCY, PrefKeys::CURRENT_LEVEL};
      // Once per install the map marks the levels held back behind a video: writes, stored or
      // not.
      const bool drawsVideoLocks = !PlayerPrefs::HasKey(PrefKeys::WATCHVIDEO);
      for (int level = 1; level <= kShippedLevels; ++level) {
        AddStored(keys, Key(PrefKeys::HIGHT_STAR, level));
        AddStored(keys, Key(PrefKeys::LEVEL_PLAYED, level));
        if (drawsVideoLocks)
          keys.push_back(Key(PrefKeys::UNLOCK_LEVEL_QC, level));
        else
          AddStored(keys, Key(PrefKeys::UNLOCK_LEVEL_QC, level));
      }
      break;
    }
    case kGameScene: {
      const int level = LevelController::GetCurrentLevel();
      // The start of the attempt, its win (records, the unlock, the coins), then Next.
      keys = {EnterKey(kGameScene),
              Key("num_attempt_level_", level),
              PrefKeys::UNLOCK_LEVEL,
              Key(PrefKeys::UNLOCK_LEVEL_QC, level),
              Key(PrefKeys::HIGHT_SCORE, level),
              Key(PrefKeys::LEVEL_PLAYED, level),
              Key(PrefKeys::HIGHT_STAR, level),
              PrefKeys::CURRENCY_OWED,
              PrefKeys::CURRENCY,
              Key("num_attempt_level_", level + 1),
              Key(PrefKeys::UNLOCK_LEVEL_QC, level + 1)};
      break;
    }
    default:
      return;
  }
  CPlayerPrefs::DeriveAhead(keys);
}
