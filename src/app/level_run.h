#pragma once
// Playing one level attempt from a script of throws: the headless --level runs, the level check
// and tests all go through here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "state/scenes.h"

/// One scripted throw: aim angle in degrees, throw length 0..1, and seconds to wait once a
/// grenade is in hand.
struct ScriptedThrow {
  int angle = 45;
  float length = 0.6f;
  float delay = 0;
};

/// What the player brings into an attempt besides the level's own grenades: an equipped
/// character's hero grenades (thrown first, then the level grenades) and the magnet booster
/// fixed before the first throw. A new player brings neither; the level check plays that way.
struct AttemptKit {
  int character = 0;  // 0: the starting character, who has no hero grenades
  bool magnet = false;
  bool empty() const { return character == 0 && !magnet; }
  /// "hero 3", "magnet", "hero 3 + magnet"; "" for the empty kit.
  std::string Name() const;
};

/// "45:0.6,30:1:2.5" -> throws (the third part: seconds to wait with the grenade in hand);
/// false with a reason in `error` for a malformed list.
bool ParseThrows(const std::string& text, std::vector<ScriptedThrow>& out, std::string& error);

struct LevelResult {
  int level = 0;
  bool won = false;
  int stars = 0;
  int score = 0;
  int kills = 0;
  int grenades_left = 0;
  int time_left = 0;
  double game_seconds = 0;
  /// The attempt reached its completion step (else it ran out of time).
  bool completed = false;
  // After the complete dialog has settled (SettleCompletion): the coins the attempt added to the
  // balance (kills and reward), the balance, and the level's stored best stars and score.
  int coins_paid = 0;
  int balance = 0;
  int stars_stored = 0;
  int best_score = 0;
  /// BodiesHash() when the attempt ended: pins the physics result bit for bit.
  uint64_t bodies_hash = 0;

  /// {"level":..,"won":..,...} on one line.
  std::string ToJson() const;
};

/// After a completed attempt: steps frames until the complete dialog's timed sequences, coin
/// flights and count-ups are all over (at most `maxSeconds` of real time), then fills in the
/// coins, balance and stored records of `result`. `balanceBefore` is the balance when the
/// attempt began. False when the dialog did not settle in time.
bool SettleCompletion(GameSession& session, LevelResult& result, int balanceBefore,
                      double maxSeconds = 20, const std::function<void()>& onFrame = {});

/// Scene indices: the level map and the game scene.

/// Opens level `level` in the game scene of a started session (it replaces whatever scene is
/// open). False with a message naming the file and field when the level does not load.
bool OpenLevel(GameSession& session, int level, std::string& error, const AttemptKit& kit = {});

/// Opens the player level file `file` (My_Level_N.json) in the game scene of a started session,
/// as the map's My levels list does (a session of the player's own level). False with the
/// level's load error when it does not load.
bool OpenPlayerLevel(GameSession& session, const std::filesystem::path& file, std::string& error);

/// FNV-1a of the position and rotation bits of every physics body in the scene, in the order
/// the objects were made: two runs of one attempt that agree on it moved every body alike.
uint64_t BodiesHash();

/// Seconds of wall-clock time any one attempt may take, whatever its clocks say.
inline constexpr double kMaxWallSeconds = 600;

/// Steps frames of 1/60 s until the open level's intro has shown it and the thrower takes
/// throws (about 3 s), at most `maxSeconds` of real time. False if it did not.
bool WaitForLevelShown(GameSession& session, double maxSeconds = 10);

/// Plays the open level: makes each throw when a grenade is in hand (by a touch's rules: one
/// shorter than ShootScripts::kMinThrowLength is cancelled and throws nothing), and steps frames of
/// 1/60 s until the completion step ran or `maxSeconds` of game time passed (or, with the game
/// clock held, twice that and 10 s more of unscaled time, or kMaxWallSeconds of wall time).
/// `onFrame` runs after every frame (screenshots). `stop` ends the run early when it returns true
/// (a replayed input file that is over).
LevelResult PlayThrows(GameSession& session, const std::vector<ScriptedThrow>& throws,
                       double maxSeconds = 200, const std::function<void()>& onFrame = {},
                       const std::function<bool()>& stop = {});
