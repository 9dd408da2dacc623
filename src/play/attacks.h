#pragma once
// The level definition: one file per level, assets/levels/Level_N.json.
//
//   { "GrenadeCount": 3, "EliminateCount": 2, "playerPosition": [-8, -3.2],
//     "topographic": { ...the level layout, an object node tagged "Topographic"... },
//     "score": 2000, "watchRight": false,
//     "attacks": [ { "angel": 45, "force": 0.6, "delay": 0 } ] }
//
// `attacks` is a known way to win the level (aim angle, throw length 0..1, seconds to wait
// before the throw once a grenade is in hand); the level check replays it.
//
// Every value has the range a level can use, so the score and the counters built from them
// cannot overflow: grenades and enemies 0..99, the score target 0..1,000,000, the player within
// ±500 world units, aim angles within ±3600 degrees, waits 0..180 s (the level clock).

#include <string>
#include <vector>

#include "platform/core/assets.h"

/// Ranges of the level file's values.
inline constexpr int kMaxLevelGrenades = 99;
inline constexpr int kMaxLevelEnemies = 99;
inline constexpr int kMaxLevelScore = 1'000'000;
/// Aim angles are not wrapped (turning the pointer round adds 360), but ten turns is plenty.
inline constexpr float kMaxAimDegrees = 3600;
/// No throw waits longer than the level clock runs.
inline constexpr float kMaxThrowDelay = 180;

struct Attack {
  float angel = 45;
  float force = 0.6f;
  float delay = 0;

  static void Bind(Binder<Attack>& b);
};

struct Attacks {
  int GrenadeCount = 5;
  int EliminateCount = 3;
  /// Where the thrower stands (world units); only the position of the editor's marker mattered.
  Vector3 playerPosition;
  const Template* topographic = nullptr;
  int score = 2000;
  float delayEnd = 0;
  bool watchRight = false;
  std::vector<Attack> attacks;

  static void Bind(Binder<Attacks>& b);

  /// The definition of level `level` (the asset "Level_" + number). Nullopt with a message
  /// naming the file and the field when it is missing or malformed.
  static std::optional<Attacks> Load(int level, std::string& error);
  /// True when the game has a definition file for level `level` (it may still be malformed).
  static bool Exists(int level);
};
