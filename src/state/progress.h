#pragma once
// The player's progress and inventory, as named, typed records in CPlayerPrefs.
//
// LevelController: levels, stars, scores, unlocks and a few settings. Tossa::Utils: boosters,
// characters, attempt counters and the rating-request time. Neither holds state: every call reads
// or writes the store at once (writes reach disk at the next CPlayerPrefs::Save). Keys with a
// number have it appended in decimal (the best score of level 12 is "hight_score12"). Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/callback.h"
#include "platform/core/easing.h"
#include "platform/core/tween.h"

class Object;

class LevelController {
 public:
  static int GetCurrentLevel();  // 1 when never stored
  static void SetCurrentLevel(int level);
  static int GetUnlockLevel();  // 1 when never stored
  static void SetUnlockLevel(int level);
  /// True unless the level was marked as held behind a rewarded video.
  static bool GetUnlockLevelQC(int level);
  static void SetUnlockLevelQC(int level, bool _bol);

  /// The one rule for whether a level can be played, used by the map, Next and PLAY alike: it
  /// is reached by progress (not above the unlocked level) and not held behind a video. A level
  /// won before is never held back, wherever it is. Whether the game ships the level is the
  /// caller's question.
  static bool IsLevelOpen(int level);
  /// Whether to offer the rewarded video that lifts the level's video lock: only where
  /// watching it opens the level (reached by progress, held behind a video, never won).
  static bool IsVideoOffered(int level);
  /// Records a won attempt the moment it completes: the next level unlocked, the won level's
  /// video lock lifted (a won level is never shown locked), its best score kept. The caller
  /// saves.
  static void RecordWin(int level, int score);

  /// Whether the video-locked levels have been drawn (false on a new install).
  static bool GetCheckQC();
  static void SetCheckQC(bool _index);

  static int GetNumStar(int level, int defaultStar);
  /// Keeps the larger of the stored stars (0 when none) and `value`.
  static void SetNumStar(int level, int value);
  static int GetHightScore(int level, int defaultScore);
  /// Keeps the larger of the stored score (0 when none) and `value`.
  static void SetHightScore(int level, int value);

  /// Whether the first-completion reward of the level has been paid.
  static bool GetLevelPlayed(int level);
  static void SetLevelPlayed(int level, bool value);
  /// Throw control: true (the default) = releasing the aiming drag throws; false = the button.
  static bool GetHowToPlay();
  static void SetHowToPlay(bool value);
  static int GetLanguage();  // index into the options dialog's list, 0 when never stored
  static void SetLanguage(int value);
  static int GetSceneCurrent();  // scene to return to from the shop, 0 when never stored
  static void SetSceneCurrent(int value);

  /// Tweens a float from `from` to `to` over `time` seconds of real time (it runs while the
  /// game is paused) along the curve `type` ("easeInCubic", or an EaseType), and sends the
  /// message `nameFunction` with the value to `target`'s object at every step, the last one
  /// with exactly `to` (platform/messages.h: every component of the object that exposes the
  /// name gets it). The second form then sends `nameFunctionComplete`, without a value.
  /// `target` is a GameObject or a Component; the tween dies with it. A name that nothing on
  /// the object takes logs one line and the tween still runs. The steps follow the tween rules
  /// of platform/tween.h: the first on the next frame, after LateUpdate.
  static TweenId ValueFromTo(Object* target, float from, float to, float time,
                             std::string_view nameFunction, std::string_view type);
  static TweenId ValueFromTo(Object* target, float from, float to, float time,
                             std::string_view nameFunction, EaseType type);
  static TweenId ValueFromTo(Object* target, float from, float to, float time,
                             std::string_view nameFunction, std::string_view nameFunctionComplete,
                             std::string_view type);
  static TweenId ValueFromTo(Object* target, float from, float to, float time,
                             std::string_view nameFunction, std::string_view nameFunctionComplete,
                             EaseType type);
};

namespace Tossa {

class Utils {
 public:
  /// Raised with the booster id after every ChangeBoosterNumber.
  static ::Callback<int32_t> onBoosterNumberChanged;

  static int GetBoosterNumber(int boosterID);  // 3 when never stored
  static void SetBoosterNumber(int boosterID, int number);
  /// Adds `value` (negative to spend; not clamped, callers check first), then notifies.
  static void ChangeBoosterNumber(int boosterID, int value);

  static int GetCharacterID();  // selected character, 0 when never stored
  static void SetCharacterID(int charID);
  static bool GetCharacterActive(int charID);  // owned
  static void SetCharacterActive(int charID, bool value);
  static bool GetCharacterEquip(int charID);  // equipped
  static void SetCharacterEquip(int charID, bool value);
  /// Whether the starting character has been granted; the setter always stores true.
  static bool GetDefaultGame();
  static void SetDefaultGame();

  static void IncreaseNumAttempts(int level);
  static int GetNumAttempts(int level);

  /// Stores the local wall-clock time as seconds since 1970-01-01 00:00 (a plain double entry).
  static void SetAskRateTime();
  static double GetAskRateTime();  // 0 when never stored
};
}  // namespace Tossa
