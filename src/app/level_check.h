#pragma once
// The level check: every shipped level replayed from its stored solution, with the figures that
// say how hard each level is and how safely its solution wins.
//
// Every attempt runs inside this process, each in a fresh engine (a headless attempt costs a few
// milliseconds here and several hundred as a process of its own).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/level_run.h"

/// How the solution's robustness and the difficulty grid are sampled. One place, so the check,
/// the grading command and the tests agree on them.
namespace LevelFigures {
/// Offsets applied to every throw of the stored solution at once (whole degrees, throw length).
/// One degree is the finest turn the aim has; 0.02 of length is about two pixels of a finger's
/// drag, the least a player's hand wobbles. A solution that survives these is one a player can
/// find and repeat.
struct Nudge {
  int angle;
  float length;
  float delay;  // seconds, only for throws that wait
};
inline constexpr Nudge kNudges[] = {{-1, 0, -0.1f},     {1, 0, 0.1f},       {0, -0.02f, 0.1f},
                                    {0, 0.02f, -0.1f},  {-1, -0.02f, 0.1f}, {1, 0.02f, -0.1f},
                                    {-1, 0.02f, -0.1f}, {1, -0.02f, 0.1f}};
/// Seeds of the random source (the throw's spin, effects) the exact solution is replayed under,
/// besides the check's own seed: fifty, so a solution that wins nine times in ten is told from
/// one that wins seven in ten (eight seeds pass a 70 % solution about half the time). Each
/// replay stops at its verdict, a few milliseconds, so the whole pack still checks in seconds.
inline constexpr int kSeedCount = 50;
inline constexpr uint64_t SeedAt(int i) {
  return 2 + static_cast<uint64_t>(i) * 7919;
}
/// Each nudged solution is played under this many seeds (the check's own first, then others):
/// with one, a single unlucky bounce fails a nudge, and with eight nudges the aim figure could
/// only read whole eighths.
inline constexpr int kNudgeSeeds = 6;
/// A solution is robust when at least these shares of the nudged throws and of the seeds win:
/// one a player finds, repeats, and that survives the next change to the physics. A solution
/// that wins three times in four still loses a careful player one attempt in four.
inline constexpr double kMinAimShare = 0.9;
inline constexpr double kMinSeedShare = 0.9;
/// A wasted throw: backwards at the thrower's feet, angle for a thrower facing right. The check
/// wins the level after one and after two of them to show what a clumsier win earns.
inline constexpr ScriptedThrow kWastedThrow{180, 0.1f, 0};

/// The grid of first throws: every 3 degrees from 15 below the horizontal to straight up, on the
/// side the thrower faces (every level puts its targets there, and a throw behind the thrower
/// only lands at its feet, so counting those would make every level look harder than it plays),
/// and every 0.05 of length from 0.1 (shorter throws are cancelled) to 1: 36 x 19 cells. A cell
/// that wins is one a player's first try can land in; neighbouring wins make a region.
inline constexpr int kGridAngleFrom = -15, kGridAngleTo = 90, kGridAngleStep = 3;
inline constexpr int kGridLengthSteps = 19;  // 0.10, 0.15, ..., 1.00
std::vector<ScriptedThrow> GridCells(bool watchRight);
/// A level whose solution takes two throws is graded by pairs: this many pairs of grid cells,
/// drawn with a fixed seed, each thrown one after the other (the second after the reload). The
/// first-throw grid grades such a level 0 % whatever its difficulty.
inline constexpr int kPairSamples = 1200;
}  // namespace LevelFigures

/// The stored grid figure of each level (assets/levels/difficulty.json), with the hash of the
/// level file it was measured on: a level edited since shows as stale.
struct GridFigure {
  int wins = 0;
  int cells = 0;
  uint64_t levelHash = 0;
  double share() const { return cells > 0 ? static_cast<double>(wins) / cells : 0.0; }
  /// Of the winning cells (or pairs), how many earned three, two and one stars.
  int starWins[3] = {0, 0, 0};  // [0] three stars, [1] two, [2] one
  double starShare(int stars) const {
    const int all = starWins[0] + starWins[1] + starWins[2];
    return all > 0 && stars >= 1 && stars <= 3 ? static_cast<double>(starWins[3 - stars]) / all
                                               : 0.0;
  }
  /// Two-throw levels: the share of sampled pairs that win (pairTries 0 when not graded so).
  int pairWins = 0;
  int pairTries = 0;
  double pairShare() const {
    return pairTries > 0 ? static_cast<double>(pairWins) / pairTries : 0.0;
  }
  /// The level's difficulty figure: the pair share for a level graded by pairs, else the grid.
  double figure() const { return pairTries > 0 ? pairShare() : share(); }
  /// The same grid played with a kit the level is built around (a hero grenade, the magnet),
  /// by the kit's name: how much the kit makes the level easier.
  struct WithKit {
    int wins = 0;
    int cells = 0;
    uint64_t levelHash = 0;
    double share() const { return cells > 0 ? static_cast<double>(wins) / cells : 0.0; }
  };
  std::map<std::string, WithKit> with;
};
/// Plays attempts of levels headless, each in a fresh session, all sharing one scratch data
/// folder that is emptied before every attempt and removed at the end.
class AttemptRunner {
 public:
  AttemptRunner();
  ~AttemptRunner();
  AttemptRunner(const AttemptRunner&) = delete;
  AttemptRunner& operator=(const AttemptRunner&) = delete;

  /// When an attempt may stop before its completion step.
  enum class Stop {
    /// Only at the completion step (or the time limit): stars and score are final.
    AtCompletion,
    /// As AtCompletion, or as soon as the attempt is lost for sure: every throw made and
    /// nothing live (a grenade in flight, a fused bomb or arrow box) for a few seconds. The
    /// clock of a level with grenades to spare would otherwise have to run out.
    AtCompletionOrLoss,
    /// As soon as the win is declared, or lost as above: the verdict only.
    AtVerdict,
  };

  /// Plays `throws` on level `level` under `seed`. Nullopt with `error` when the level does not
  /// load.
  std::optional<LevelResult> Run(int level, const std::vector<ScriptedThrow>& throws, uint64_t seed,
                                 Stop stop, std::string& error, const AttemptKit& kit = {});
  /// The same for a player level file (as the map's My levels list plays it); the result's
  /// level number is 0.
  std::optional<LevelResult> Run(const std::filesystem::path& file,
                                 const std::vector<ScriptedThrow>& throws, uint64_t seed, Stop stop,
                                 std::string& error);

 private:
  std::optional<LevelResult> RunOpened(const std::function<bool(GameSession&)>& open,
                                       const std::vector<ScriptedThrow>& throws, uint64_t seed,
                                       Stop stop, std::string& error);
  std::filesystem::path m_dir;
};

/// What the check finds of one level.
struct LevelReport {
  LevelResult result;  // the stored solution under the check's seed, to its completion
  size_t throws = 0;
  int aimWins = 0, aimTries = 0, seedWins = 0, seedTries = 0;
  /// Stars of a win after one and after two wasted throws (0: lost, -1: no grenade for it).
  int starsAfterMiss[2] = {0, 0};
  std::optional<GridFigure> grid;  // the stored grid figure, if measured
  bool gridStale = false;          // the level changed since the grid was measured
  double aimShare() const { return aimTries ? static_cast<double>(aimWins) / aimTries : 0; }
  double seedShare() const { return seedTries ? static_cast<double>(seedWins) / seedTries : 0; }
  bool robust() const;
  bool ok() const { return result.won && robust(); }
};
/// Plays level `level`'s stored solution and its robustness attempts. Nullopt with `error` when
/// the level does not load.
std::optional<LevelReport> ReportLevel(AttemptRunner& runner, int level, uint64_t seed,
                                       std::string& error);

/// FNV-1a of the level's definition without its stored solution (0 when it cannot be read).
uint64_t LevelFileHash(int level);

/// Loads assets/levels/Level_1.json, Level_2.json, ... (up to the first number with no file) in
/// order and plays each one's `attacks` headless with the seed `seed`, then the robustness
/// attempts. Prints one line per level to `out` (one JSON object per line with `json`). Returns
/// 0 when every level loads, is won by its solution and the solution is robust; else 1 (also
/// when there is no level at all).
/// With `only`, checks that one level alone.
int CheckLevels(bool json, uint64_t seed = 1, std::FILE* out = stdout,
                std::optional<int> only = {});

/// The same check for a folder of player levels: every My_Level_N.json in `dir` (only
/// My_Level_`only`.json with `only`) replayed from its stored `attacks`, one line per file (a
/// file that does not load, or that has no stored solution, gets a line with its error). The
/// same exit status: 0 when every file loads and its solution wins robustly, else 1 (also when
/// the folder holds no player level).
int CheckPlayerLevels(const std::filesystem::path& dir, bool json, uint64_t seed = 1,
                      std::FILE* out = stdout, std::optional<int> only = {});

/// Measures the grid figure of `levels` (every level when empty) and stores it in
/// assets/levels/difficulty.json beside the figures of the other levels. Returns 0 on success.
/// With a kit, measures the grid played with that kit and stores it under the kit's name
/// beside the level's plain figure.
int GradeLevels(const std::vector<int>& levels, bool json, std::FILE* out = stdout,
                const AttemptKit& kit = {});

/// Runs `run(i)` for every i below `count`, spread over worker processes (the machine's cores,
/// as the level check spreads levels; in this process when it has other threads, which a fork
/// cannot take along), and gives each one's line back in index order, as one process would
/// have made them. `run` returns one line of text, without a newline, and prints nothing.
std::vector<std::string> SpreadAttempts(size_t count,
                                        const std::function<std::string(size_t)>& run);

/// Plays one attempt per line of `in` on level `level` (each line a throw list as for --throws)
/// and prints one JSON result per line, with the throws under "throws". Returns 0 when every
/// line parsed and the level loaded.
int RunAttemptList(int level, uint64_t seed, std::FILE* in, std::FILE* out = stdout,
                   const AttemptKit& kit = {});
