/*
 * Turns game questions such as "is this level open?" or "how many boosters are left?" into reads
 * and writes of single CPlayerPrefs records, with no cache in between. Most accessors are thin,
 * and the rules sit in a few methods: IsLevelOpen and IsVideoOffered combine the unlock level, the
 * video lock and the win records, while RecordWin updates the first two along with the best score.
 * An int that is missing or cannot be read comes back as the default passed here. The ValueFromTo
 * forms store nothing; they all lead to StartValueFromTo, which drives an object through named
 * messages.
 */
#include "state/progress.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "state/secure_prefs.h"

namespace {
// Nothing separates prefix from number, so two prefixes must not differ only by trailing digits:
// "a" with 12 and "a1" with 2 would share one record.
std::string Key(const char* prefix, int n) {
  return prefix + std::to_string(n);
}

constexpr int kDefaultBoosters = 3;

// Local wall-clock time counted as if it were UTC: seconds since 1970-01-01 00:00 local time.
double LocalSecondsSinceEpoch() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  double utc = std::chrono::duration<double>(now.time_since_epoch()).count();
  // The offset is the one in force at this moment, daylight saving included. At UTC+2 it adds
  // 7200, so noon UTC gives the number for 14:00.
  return utc + static_cast<double>(local.tm_gmtoff);
}
}  // namespace

int LevelController::GetCurrentLevel() {
  return CPlayerPrefs::GetInt(PrefKeys::CURRENT_LEVEL, 1);
}
// RecordsAhead::ForScene reads this record to choose which level's ciphers to derive, so store the
// level before asking for the game scene.
void LevelController::SetCurrentLevel(int level) {
  CPlayerPrefs::SetInt(PrefKeys::CURRENT_LEVEL, level);
}

int LevelController::GetUnlockLevel() {
  return CPlayerPrefs::GetInt(PrefKeys::UNLOCK_LEVEL, 1);
}
// Stores whatever it is given, even a lower level; the check against moving backwards is in
// RecordWin.
void LevelController::SetUnlockLevel(int level) {
  CPlayerPrefs::SetInt(PrefKeys::UNLOCK_LEVEL, level);
}

bool LevelController::GetUnlockLevelQC(int level) {
  // The default covers only a level with no record. Once one is stored, GetBool takes 1 as true
  // and anything else as false.
  return CPlayerPrefs::GetBool(Key(PrefKeys::UNLOCK_LEVEL_QC, level), true);
}
void LevelController::SetUnlockLevelQC(int level, bool _bol) {
  CPlayerPrefs::SetBool(Key(PrefKeys::UNLOCK_LEVEL_QC, level), _bol);
}

bool LevelController::GetCheckQC() {
  return CPlayerPrefs::GetBool(PrefKeys::WATCHVIDEO, false);
}
// RecordsAhead tests whether this record exists, not its value, so storing false also counts as
// drawn there.
void LevelController::SetCheckQC(bool _index) {
  CPlayerPrefs::SetBool(PrefKeys::WATCHVIDEO, _index);
}

int LevelController::GetNumStar(int level, int defaultStar) {
  return CPlayerPrefs::GetInt(Key(PrefKeys::HIGHT_STAR, level), defaultStar);
}
void LevelController::SetNumStar(int level, int value) {
  // With 3 stars stored, a replay worth 1 writes 3 again, so this setter cannot lower a record.
  CPlayerPrefs::SetInt(Key(PrefKeys::HIGHT_STAR, level), std::max(GetNumStar(level, 0), value));
}

int LevelController::GetHightScore(int level, int defaultScore) {
  return CPlayerPrefs::GetInt(Key(PrefKeys::HIGHT_SCORE, level), defaultScore);
}
void LevelController::SetHightScore(int level, int value) {
  CPlayerPrefs::SetInt(Key(PrefKeys::HIGHT_SCORE, level), std::max(GetHightScore(level, 0), value));
}

bool LevelController::GetLevelPlayed(int level) {
  return CPlayerPrefs::GetBool(Key(PrefKeys::LEVEL_PLAYED, level), false);
}
void LevelController::SetLevelPlayed(int level, bool value) {
  CPlayerPrefs::SetBool(Key(PrefKeys::LEVEL_PLAYED, level), value);
}

bool LevelController::IsLevelOpen(int level) {
  if (level < 1) return false;
  // A won level stays open even above the unlock level: when the pack was put in a new order,
  // levels won under the old one kept their records and moved past it.
  if (GetLevelPlayed(level) || GetNumStar(level, 0) > 0) return true;
  // With unlock level 8, level 8 passes unless its video lock is set, and level 9 fails whatever
  // its lock says.
  return level <= GetUnlockLevel() && GetUnlockLevelQC(level);
}

bool LevelController::IsVideoOffered(int level) {
  // Once the range checks pass, IsLevelOpen can only fail because of the video lock, which is
  // exactly what the video lifts.
  return level >= 1 && level <= GetUnlockLevel() && !IsLevelOpen(level);
}

void LevelController::RecordWin(int level, int score) {
  // Only ever raises the value: replaying level 3 with 10 unlocked leaves 10, and winning 10
  // stores 11. Winning the last shipped level stores a number past it, so callers must check
  // kShippedLevels themselves.
  if (GetUnlockLevel() < level + 1) SetUnlockLevel(level + 1);
  // Writes only if the lock is set, so an ordinary win adds no lock record. Stars and the played
  // flag are not touched here.
  if (!GetUnlockLevelQC(level)) SetUnlockLevelQC(level, true);
  SetHightScore(level, score);
}

bool LevelController::GetHowToPlay() {
  return CPlayerPrefs::GetBool(PrefKeys::HOW_TO_PLAY, true);
}
void LevelController::SetHowToPlay(bool value) {
  CPlayerPrefs::SetBool(PrefKeys::HOW_TO_PLAY, value);
}

int LevelController::GetLanguage() {
  return CPlayerPrefs::GetInt(PrefKeys::LANGUAGE_CURRENT, 0);
}
void LevelController::SetLanguage(int value) {
  CPlayerPrefs::SetInt(PrefKeys::LANGUAGE_CURRENT, value);
}

int LevelController::GetSceneCurrent() {
  return CPlayerPrefs::GetInt(PrefKeys::SCENE_CURRENT, 0);
}
void LevelController::SetSceneCurrent(int value) {
  CPlayerPrefs::SetInt(PrefKeys::SCENE_CURRENT, value);
}

namespace {
// Gives null for a null target or one that is neither kind; the callbacks below then send nothing.
GameObject* ObjectOf(Object* target) {
  if (auto* obj = dynamic_cast<GameObject*>(target)) return obj;
  if (auto* c = dynamic_cast<Component*>(target)) return c->gameObject();
  return nullptr;
}

// The intro's curves are set in the editor by name, so a misspelt method must be loud once and
// harmless otherwise: the tween keeps its real-time length and its completion either way.
TweenId StartValueFromTo(Object* target, float from, float to, float time,
                         std::string_view nameFunction,
                         std::optional<std::string_view> nameFunctionComplete, EaseType type) {
  Ref<GameObject> obj = ObjectOf(target);
  TweenOptions options{.ease = type, .ignoreTimeScale = true};
  if (nameFunctionComplete) {
    // The name is copied because the caller's string_view may be gone by the time the tween ends.
    options.onComplete = [obj, name = std::string(*nameFunctionComplete)] {
      if (obj) SendMessage(obj, name);
    };
  }
  // The lambda is mutable so that `warned` lives in the closure: the warning comes once per tween,
  // not once per frame.
  auto onUpdate = [obj, name = std::string(nameFunction), warned = false](float a) mutable {
    if (!obj) return;
    if (SendMessage(obj, name, a, SendMessageOptions::DontRequireReceiver) == 0 && !warned) {
      warned = true;
      Debug::LogWarning("LEVEL: ValueFromTo: nothing on '" + obj->name + "' takes '" + name +
                        "'; the tween runs without it");
    }
  };
  // The tween is bound to `target` itself, which may be a component, while the messages go to the
  // object that holds it.
  return Tween::ValueTo(target, from, to, time, std::move(onUpdate), std::move(options));
}
}  // namespace

TweenId LevelController::ValueFromTo(Object* target, float from, float to, float time,
                                     std::string_view nameFunction, std::string_view type) {
  return StartValueFromTo(target, from, to, time, nameFunction, std::nullopt,
                          EaseTypeFromName(type));
}
TweenId LevelController::ValueFromTo(Object* target, float from, float to, float time,
                                     std::string_view nameFunction, EaseType type) {
  return StartValueFromTo(target, from, to, time, nameFunction, std::nullopt, type);
}
// An empty nameFunctionComplete still counts as given and is sent; only the forms without that
// parameter skip the completion message.
TweenId LevelController::ValueFromTo(Object* target, float from, float to, float time,
                                     std::string_view nameFunction,
                                     std::string_view nameFunctionComplete, std::string_view type) {
  return StartValueFromTo(target, from, to, time, nameFunction, nameFunctionComplete,
                          EaseTypeFromName(type));
}
TweenId LevelController::ValueFromTo(Object* target, float from, float to, float time,
                                     std::string_view nameFunction,
                                     std::string_view nameFunctionComplete, EaseType type) {
  return StartValueFromTo(target, from, to, time, nameFunction, nameFunctionComplete, type);
}

namespace Tossa {
::Callback<int32_t> Utils::onBoosterNumberChanged;

int Utils::GetBoosterNumber(int boosterID) {
  return CPlayerPrefs::GetInt(Key("booster_", boosterID), kDefaultBoosters);
}
void Utils::SetBoosterNumber(int boosterID, int number) {
  CPlayerPrefs::SetInt(Key("booster_", boosterID), number);
}
void Utils::ChangeBoosterNumber(int boosterID, int value) {
  // Wrapping sum: a count is never near the limits, but an overflow must not be undefined.
  auto sum = static_cast<uint32_t>(GetBoosterNumber(boosterID)) + static_cast<uint32_t>(value);
  // Stored before the event, so a subscriber that reads the count gets the new one. Spending 1
  // from an unstored count gives 3 - 1 = 2. SetBoosterNumber alone raises nothing.
  SetBoosterNumber(boosterID, static_cast<int>(sum));
  if (onBoosterNumberChanged.HasSubscribers()) onBoosterNumberChanged.Invoke(boosterID);
}

int Utils::GetCharacterID() {
  // The bare prefix is the key of the selected id. It cannot clash with the owned flags, since Key
  // always appends at least one digit.
  return CPlayerPrefs::GetInt("character_", 0);
}
void Utils::SetCharacterID(int charID) {
  CPlayerPrefs::SetInt("character_", charID);
}

bool Utils::GetCharacterActive(int charID) {
  return CPlayerPrefs::GetBool(Key("character_", charID), false);
}
void Utils::SetCharacterActive(int charID, bool value) {
  CPlayerPrefs::SetBool(Key("character_", charID), value);
}

bool Utils::GetCharacterEquip(int charID) {
  return CPlayerPrefs::GetBool(Key("character_current_", charID), false);
}
// Touches this character's flag alone: the previously equipped one keeps its flag and the selected
// id stays, so the caller must keep them in step.
void Utils::SetCharacterEquip(int charID, bool value) {
  CPlayerPrefs::SetBool(Key("character_current_", charID), value);
}

bool Utils::GetDefaultGame() {
  return CPlayerPrefs::GetBool("default_", false);
}
void Utils::SetDefaultGame() {
  CPlayerPrefs::SetBool("default_", true);
}

void Utils::IncreaseNumAttempts(int level) {
  // A counter that has reached the top (a hand-edited save) stays there instead of wrapping.
  const int count = GetNumAttempts(level);
  if (count == std::numeric_limits<int>::max()) return;
  CPlayerPrefs::SetInt(Key("num_attempt_level_", level), count + 1);
}
int Utils::GetNumAttempts(int level) {
  return CPlayerPrefs::GetInt(Key("num_attempt_level_", level), 0);
}

void Utils::SetAskRateTime() {
  CPlayerPrefs::SetDouble("ask_rate_time", LocalSecondsSinceEpoch());
}
// Compare it only with a time on the same local scale; against plain UTC seconds the difference is
// off by the zone offset.
double Utils::GetAskRateTime() {
  return CPlayerPrefs::GetDouble("ask_rate_time", 0.0);
}
}  // namespace Tossa
