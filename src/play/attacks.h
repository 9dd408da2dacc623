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

#include <string>
#include <vector>

#include "platform/core/assets.h"

struct Attack {
  float angel = 45;
  float force = 0.6f;
  float delay = 0;

  static void Bind(Binder<Attack>& b) {
    b.Field("angel", &Attack::angel);
    b.Field("force", &Attack::force);
    b.Field("delay", &Attack::delay);
  }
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
