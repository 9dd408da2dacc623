#pragma once
// The program's command line: the contract that tools, tests and CI rely on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// The longest game time a headless run or a screenshot time may ask for: an hour of game time
/// takes minutes to run headless; anything longer is a typo, not a test.
inline constexpr double kMaxGameSeconds = 3600;
inline const std::string kMaxGameSecondsText = "3600";

struct Options {
  bool help = false;
  bool version = false;  // --version
  bool headless = false;
  std::optional<double> seconds;  // --seconds: game seconds to run headless
  std::optional<int> level;       // --level N
  std::optional<std::string> throws;
  std::optional<uint64_t> seed;
  bool json = false;
  bool checkLevels = false;
  std::string levelsDir;  // --levels-dir DIR: with --check-levels, a folder of player levels
  bool gradeLevels = false;
  std::string attemptsFile;  // --attempts FILE ('-': standard input)
  /// --character C, --magnet: the kit of --attempts, --grade-levels and headless --level runs.
  int character = 0;
  bool magnet = false;
  std::string contactSheet;          // --contact-sheet F.png
  std::string screenshot;            // --screenshot F.png
  std::vector<double> screenshotAt;  // --screenshot-at T1,T2 (game seconds)
  std::string dataDir;
  std::string inputFile;
  /// --clipboard FILE: a headless run's clipboard holds FILE's text from the start (a level code
  /// the player copied in another app).
  std::string clipboardFile;
  /// --edit-script FILE: headless, the editor scene driven by FILE (the --input format).
  std::string editScript;
  /// --edit FILE: the editor opens on this level file.
  std::string editFile;
  std::string recordFile;
  std::string logFile;
  /// --report-start: print the moment the first frame that takes input is ready, then stop.
  bool reportStart = false;
  std::string assetsDir;          // --assets DIR: empty, looked for (see Paths::FindAssetDir)
  std::string renderer = "auto";  // --renderer auto|gpu|software: how the window draws
  /// --window WxH: the window's size, or a headless run's screen (and screenshots); 0 = default.
  int windowWidth = 0;
  int windowHeight = 0;
  /// --safe-area L,T,R,B: the screen's safe-area insets, real pixels (a notch, system bars).
  float safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
  /// --language CODE (or GRENADIER_LANGUAGE): this run's language, not stored as the player's
  /// choice; "pseudo" shows every text accented and longer.
  std::string language;
};

/// The largest window side --window takes, pixels.
inline constexpr int kMaxWindowSide = 8192;

/// Fills `out` from argv. False with a one-line reason in `error` for an unknown flag, a missing
/// or bad value, or flags that do not go together.
bool ParseCommandLine(int argc, const char* const* argv, Options& out, std::string& error);

/// The usage text printed by --help and after a usage error.
std::string Usage();
