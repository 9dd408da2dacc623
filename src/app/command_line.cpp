/*
 * Turns the argument list into an Options record, or into one error message about the first
 * mistake it meets. Each flag is first read and checked on its own, with small helpers that judge
 * numbers, files and language codes; only when the whole list has been read are the combinations
 * judged, so flags may come in any order. File checks look at what a path is and never open or
 * create anything, and they use the error_code forms, so a file system failure becomes a result to
 * test and not an exception. The help text is kept here too, as one literal beside the parser it
 * describes.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/data/localization.h"

namespace {
// Plain decimal numbers only: strtod would also take hex ("0x10" is 16), "inf" and leading
// spaces, none of which anyone means on this command line.
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
  // The number must end exactly where the string ends: "1.5s" is refused although 1.5 was read,
  // and "0x10" stops after its 0. The finite test is needed as well, because from_chars itself
  // accepts "inf" and "nan".
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// A game time on the command line: 0 .. kMaxGameSeconds.
bool ParseGameTime(const std::string& s, double& out) {
  // The range is tested only after a successful parse, since a failed one may leave out unset. A
  // number outside the range has already been written to out, so callers must use it only when
  // this returns true.
  return ParseDouble(s, out) && out >= 0 && out <= kMaxGameSeconds;
}

// An input the program reads must be a regular file: a folder reads as nothing, a FIFO blocks
// for ever, a device such as /dev/zero never ends. One that does not exist is reported when it
// is opened.
bool ReadableFile(const std::string& flag, const std::string& file, std::string& error) {
  std::error_code ec;
  const auto st = std::filesystem::status(file, ec);
  // Both a missing file and a failed status query pass here and are left to the code that opens
  // the file. status follows symbolic links, so a link to a regular file counts as a regular file.
  if (ec || st.type() == std::filesystem::file_type::not_found) return true;
  if (st.type() == std::filesystem::file_type::regular) return true;
  error = flag + " needs a file, not " +
          (st.type() == std::filesystem::file_type::directory ? "the folder '" : "the non-file '") +
          file + "'";
  return false;
}

// An output file: its folder must exist (checked before minutes of drawing, not after) and
// whatever is there already must be a regular file.
bool WritableFile(const std::string& flag, const std::string& file, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path parent = fs::path(file).parent_path();
  // A bare name such as "shot.png" has an empty parent and means the current folder, so there is
  // nothing to check. A query that fails counts as no folder, because is_directory then returns
  // false.
  if (!parent.empty() && !fs::is_directory(parent, ec)) {
    error = flag + ": there is no folder '" + parent.string() + "' to write '" + file + "' into";
    return false;
  }
  const auto st = fs::status(file, ec);
  // An existing regular file passes, which means the run may overwrite it. A path whose status
  // cannot be read passes too, and any trouble with it shows up at the write.
  if (!ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular) {
    error = flag + ": '" + file + "' is not a regular file; it is left alone";
    return false;
  }
  return true;
}

// Reads a whole string as a base-ten integer of type T. An empty string, a leading space or plus
// sign, trailing text and a value too large for T all fail. For an unsigned T a minus sign fails
// as well, instead of wrapping round to a huge number. On failure out keeps its old value, so a
// caller's uninitialised variable must not be read then.
template <class T>
bool ParseInteger(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
// Besides "pseudo", only a code that CodeOfLocale maps to itself is accepted; a name it would turn
// into a different code is refused, so the stored language is already in its final form.
bool KnownLanguage(const std::string& code) {
  return code == "pseudo" || Localization::CodeOfLocale(code) == code;
}
}  // namespace

// The returned text starts directly with "usage:" and ends with a newline, so it can be printed as
// it stands. Its limits and language list are typed in by hand, not built from the constants the
// parser uses: a change to a limit, a flag or the set of languages has to be repeated here.
std::string Usage() {
  return R"(usage: grenadier [options]

  (no options)                     play in a window, from scene 0
  --level N                        open level N in the game scene directly
  --headless                       run without a window, on a manual clock (frames of 1/60 s)
  --throws "A:L,A:L:D"             with --headless --level: one throw per A:L (aim angle in
                                   degrees, throw length 0..1), made when a grenade is in hand,
                                   or D seconds after that
  --seed S                         seed of the random source (default: fixed)
  --json                           print the result as one JSON line
  --check-levels                   replay every level's stored solution headless (or only
                                   --level N's), with its robustness (nudged aims, other seeds)
                                   and its stored grid figure (takes --json, --seed, --level)
  --levels-dir DIR                 with --check-levels: check the player levels in DIR instead
                                   (My_Level_N.json, each from its stored solution; --level N
                                   checks My_Level_N.json alone)
  --grade-levels                   measure the grid of first throws that win each level (or
                                   only --level N) and store it in assets/levels/difficulty.json
  --attempts FILE                  with --level: play one attempt per line of FILE ('-': standard
                                   input), each a throw list as for --throws; JSON lines out
  --character C, --magnet          with --attempts, --grade-levels or a headless --level run:
                                   play with character C's hero grenades (1 to 3, thrown
                                   before the level grenades) and the magnet booster fixed
                                   before the first throw; --grade-levels stores that grid
                                   beside the plain one
  --contact-sheet F.png            draw every level's opening frame into one PNG grid
  --seconds S                      with --headless: run the start scene for S game seconds
                                   (0 to 3600)
  --input FILE                     replay recorded input from the start scene
  --record FILE                    record the window's input to FILE
  --clipboard FILE                 with --headless: the clipboard holds FILE's text from the
                                   start, as if copied in another app (a level code to paste)
  --edit-script FILE               headless: open the level editor and drive it with FILE's
                                   recorded input (the --input format), test-plays included
  --edit FILE                      open the level editor on the level file FILE (a player
                                   level is saved back over itself)
  --screenshot F.png               write the last frame to F.png
  --screenshot-at T1,T2            also write F-T1.png, F-T2.png at those game times
  --data-dir DIR                   where the save data lives
  --log FILE                       write the debug log to FILE (headless default: stderr)
  --report-start                   print "ready NS" (nanoseconds since the Unix epoch) once the
                                   first frame that takes input is done (in the window: shown),
                                   then stop; scripts/cold-start.sh measures start-up with it
  --assets DIR                     read the game's assets from DIR (also: GRENADIER_ASSETS;
                                   default: the installed ones, else the source tree's)
  --renderer R                     how the window draws: gpu, software (the CPU, as headless
                                   runs draw), or auto (default: software where the machine
                                   has no GPU)
  --window WxH                     the window's size in pixels, or with --headless the size of
                                   the screen drawn (screenshots come out at it), e.g. 2400x1080;
                                   the view is 720 reference pixels high at that shape
  --safe-area L,T,R,B              the screen's safe-area insets in pixels (left, top, right,
                                   bottom; a phone's notch or system bars), kept clear by the
                                   interface, e.g. 90,0,0,0
  --language L                     show this run in language L without storing it: en, fr,
                                   it, de, zh, ru, ja, or pseudo (every text accented and 40 %
                                   longer; also: GRENADIER_LANGUAGE)
  --version                        print the version
  --help                           show this text

exit status: 0 done, 1 runtime failure, 2 bad usage
)";
}

// Returns true when out holds a complete and consistent set of options. On false, error names the
// problem and out may be half filled, so it must not be used. The first mistake ends the parse,
// and later ones are not reported.
bool ParseCommandLine(int argc, const char* const* argv, Options& out, std::string& error) {
  // Starting from defaults means nothing is left over from an earlier parse into the same object,
  // which the combination checks below rely on when they ask whether an option was given.
  out = Options{};
  // The environment names a language for tools that cannot pass flags; --language wins.
  if (const char* env = std::getenv("GRENADIER_LANGUAGE"); env && *env) {
    out.language = env;
    if (!KnownLanguage(out.language)) {
      error = "GRENADIER_LANGUAGE needs en, fr, it, de, zh, ru, ja or pseudo, not '" +
              out.language + "'";
      return false;
    }
  }
  // Index 0 is the program's name. The lambdas below advance i when they take a value, so a value
  // is never read again as a flag. A repeated flag replaces its earlier value, except
  // --screenshot-at, which adds to its list.
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    // Takes the next argument as the current flag's value and moves i past it. Only longer strings
    // that begin with two dashes are taken for options, so "-" (standard input for --attempts) and
    // "-5" get through; a negative number is then left to the number check of its own flag.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = flag + " needs a value";
        return false;
      }
      v = argv[++i];
      // "--data-dir --json" means a forgotten value, not a folder named "--json".
      if (v.rfind("--", 0) == 0 && v.size() > 2) {
        error = flag + " needs a value, not the option '" + v + "'";
        return false;
      }
      return true;
    };
    // A file or folder argument; an empty one would quietly turn the feature off.
    auto path = [&](std::string& v) {
      if (!value(v)) return false;
      if (v.empty()) {
        error = flag + " needs a file or folder name, not an empty one";
        return false;
      }
      return true;
    };
    std::string v;
    if (flag == "--help" || flag == "-h") {
      // Parsing goes on after --help and --version, so a mistake elsewhere on the line is still
      // reported as an error.
      out.help = true;
    } else if (flag == "--version") {
      out.version = true;
    } else if (flag == "--headless") {
      out.headless = true;
    } else if (flag == "--json") {
      out.json = true;
    } else if (flag == "--check-levels") {
      out.checkLevels = true;
    } else if (flag == "--report-start") {
      out.reportStart = true;
    } else if (flag == "--grade-levels") {
      out.gradeLevels = true;
    } else if (flag == "--attempts") {
      if (!path(out.attemptsFile)) return false;
      // "-" stands for standard input and is no path, so it skips the file check; a file really
      // named "-" can be given as "./-".
      if (out.attemptsFile != "-" && !ReadableFile(flag, out.attemptsFile, error)) return false;
    } else if (flag == "--character") {
      if (!value(v)) return false;
      // 0 is accepted and equals the default, so the checks further down treat "--character 0" as
      // if the flag had not been given.
      if (!ParseInteger(v, out.character) || out.character < 0 || out.character > 3) {
        error = "--character needs a character number from 0 to 3, not '" + v + "'";
        return false;
      }
    } else if (flag == "--magnet") {
      out.magnet = true;
    } else if (flag == "--contact-sheet") {
      if (!path(out.contactSheet) || !WritableFile(flag, out.contactSheet, error)) return false;
    } else if (flag == "--level") {
      int n;
      if (!value(v)) return false;
      if (!ParseInteger(v, n) || n < 1) {
        error = "--level needs a level number of 1 or more, not '" + v + "'";
        return false;
      }
      out.level = n;
    } else if (flag == "--throws") {
      if (!value(v)) return false;
      out.throws = v;
    } else if (flag == "--seed") {
      uint64_t s;
      if (!value(v)) return false;
      // The type is unsigned, so "-1" fails to parse, as does anything above 18446744073709551615.
      if (!ParseInteger(v, s)) {
        error = "--seed needs a non-negative integer, not '" + v + "'";
        return false;
      }
      out.seed = s;
    } else if (flag == "--seconds") {
      double s;
      if (!value(v)) return false;
      if (!ParseGameTime(v, s)) {
        error = "--seconds needs a number of seconds from 0 to " + kMaxGameSecondsText + ", not '" +
                v + "'";
        return false;
      }
      out.seconds = s;
    } else if (flag == "--screenshot") {
      if (!path(out.screenshot) || !WritableFile(flag, out.screenshot, error)) return false;
    } else if (flag == "--screenshot-at") {
      if (!value(v)) return false;
      size_t start = 0;
      // The bound is inclusive so that a trailing comma is caught. For "1.5,3" the parts are "1.5"
      // (start 0) and "3" (start 4). For "1.5," the second round starts at 4, equal to the length,
      // and its empty part is refused.
      while (start <= v.size()) {
        size_t comma = v.find(',', start);
        std::string part =
            v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double t;
        if (!ParseGameTime(part, t)) {
          error = "--screenshot-at needs game times like 1.5,3 (0 to " + kMaxGameSecondsText +
                  " s), not '" + v + "'";
          return false;
        }
        out.screenshotAt.push_back(t);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (flag == "--data-dir") {
      if (!path(out.dataDir)) return false;
    } else if (flag == "--clipboard") {
      if (!path(out.clipboardFile) || !ReadableFile(flag, out.clipboardFile, error)) return false;
    } else if (flag == "--levels-dir") {
      if (!path(out.levelsDir)) return false;
      std::error_code ec;
      // A folder that does not exist passes this test; only something that exists and is not a
      // folder is refused.
      if (std::filesystem::exists(out.levelsDir, ec) &&
          !std::filesystem::is_directory(out.levelsDir, ec)) {
        error = "--levels-dir needs a folder, not the file '" + out.levelsDir + "'";
        return false;
      }
    } else if (flag == "--input") {
      if (!path(out.inputFile)) return false;
      std::error_code ec;
      // Tested ahead of ReadableFile only to give a folder its own message; ReadableFile then
      // refuses the other kinds of non-file, such as a FIFO.
      if (std::filesystem::is_directory(out.inputFile, ec)) {
        error = "--input needs an input file, not the folder '" + out.inputFile + "'";
        return false;
      }
      if (!ReadableFile(flag, out.inputFile, error)) return false;
    } else if (flag == "--edit-script") {
      if (!path(out.editScript)) return false;
      // Checked now: a script that cannot be read is a mistake in the command, not a run.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(out.editScript, ec)) {
        error =
            "--edit-script needs a readable input file; '" + out.editScript +
            (std::filesystem::exists(out.editScript, ec) ? "' is not a file" : "' does not exist");
        return false;
      }
      // Set as if --headless had been given, so the checks after the loop see it: --clipboard is
      // then allowed and --record is refused.
      out.headless = true;
    } else if (flag == "--edit") {
      if (!path(out.editFile) || !ReadableFile(flag, out.editFile, error)) return false;
    } else if (flag == "--record") {
      if (!path(out.recordFile)) return false;
    } else if (flag == "--log") {
      if (!path(out.logFile)) return false;
    } else if (flag == "--assets") {
      if (!path(out.assetsDir)) return false;
    } else if (flag == "--language") {
      if (!value(out.language)) return false;
      if (!KnownLanguage(out.language)) {
        error = "--language needs en, fr, it, de, zh, ru, ja or pseudo, not '" + out.language + "'";
        return false;
      }
    } else if (flag == "--renderer") {
      if (!value(out.renderer)) return false;
      if (out.renderer != "auto" && out.renderer != "gpu" && out.renderer != "software") {
        error = "--renderer needs auto, gpu or software, not '" + out.renderer + "'";
        return false;
      }
    } else if (flag == "--window") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      int w = 0;
      int h = 0;
      // The missing "x" must be tested first, since the substr calls depend on a real position.
      // "2400x1080" splits at 4 into "2400" and "1080". "2400x" leaves an empty height and
      // "2400x1080x2" leaves "1080x2", and neither parses as an integer.
      if (x == std::string::npos || !ParseInteger(v.substr(0, x), w) ||
          !ParseInteger(v.substr(x + 1), h) || w < 1 || h < 1 || w > kMaxWindowSide ||
          h > kMaxWindowSide) {
        error = "--window needs a size like 2400x1080 (1 to " + std::to_string(kMaxWindowSide) +
                " pixels a side), not '" + v + "'";
        return false;
      }
      out.windowWidth = w;
      out.windowHeight = h;
    } else if (flag == "--safe-area") {
      if (!value(v)) return false;
      double parts[4];
      size_t start = 0;
      int n = 0;
      bool ok = true;
      // Reads at most four parts. "90,0" stops after two with n at 2, which the test below
      // refuses. With "1,2,3,4,5" a comma is still found after the fourth part, so ok turns false;
      // a trailing comma after four values is refused the same way. Fractions are allowed.
      while (ok && n < 4) {
        const size_t comma = v.find(',', start);
        const std::string part =
            v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ok = ParseDouble(part, parts[n]) && parts[n] >= 0 && parts[n] <= kMaxWindowSide;
        ++n;
        if (comma == std::string::npos) break;
        start = comma + 1;
        if (n == 4) ok = false;  // a fifth value
      }
      if (!ok || n != 4) {
        error =
            "--safe-area needs four insets in pixels, left,top,right,bottom (like 90,0,0,0), "
            "not '" +
            v + "'";
        return false;
      }
      // All four entries of parts have been filled by now, because ok held through the loop and n
      // reached 4. Copying them only here keeps a partial list out of the options.
      out.safeLeft = static_cast<float>(parts[0]);
      out.safeTop = static_cast<float>(parts[1]);
      out.safeRight = static_cast<float>(parts[2]);
      out.safeBottom = static_cast<float>(parts[3]);
    } else {
      error = "unknown option '" + flag + "'";
      return false;
    }
  }
  // From here on the flags are judged together. The order of these checks decides which message a
  // line with several conflicts gets.
  if (out.checkLevels) {
    // The check plays each level from its own solution in its own scratch folder; these would
    // be ignored, and a caller who passed them expected something else.
    const struct {
      bool given;
      const char* flag;
    } ignored[] = {
        {out.throws.has_value(), "--throws"},      {out.seconds.has_value(), "--seconds"},
        {!out.inputFile.empty(), "--input"},       {!out.recordFile.empty(), "--record"},
        {!out.screenshot.empty(), "--screenshot"}, {out.gradeLevels, "--grade-levels"},
        {!out.attemptsFile.empty(), "--attempts"}, {!out.contactSheet.empty(), "--contact-sheet"},
        {out.character != 0, "--character"},       {out.magnet, "--magnet"}};
    // The first entry in table order that was given is the one named. A new option that the check
    // would ignore needs a row here; --level, --seed, --json and --levels-dir have none because
    // the check takes them.
    for (const auto& i : ignored) {
      if (!i.given) continue;
      error = std::string(
                  "--check-levels checks the levels with their stored solutions; it does "
                  "not take ") +
              i.flag;
      return false;
    }
  }
  // seconds is tested for presence, not for its value, so even "--seconds 0" counts as given.
  if (!out.editScript.empty() && (!out.inputFile.empty() || out.level || out.seconds)) {
    error =
        "--edit-script drives the editor from its own start; it does not go with --input, "
        "--level or --seconds";
    return false;
  }
  // A window's clipboard is the desktop's own: a run must not replace what the player copied.
  if (!out.clipboardFile.empty() && !out.headless) {
    error = "--clipboard needs --headless";
    return false;
  }
  if (!out.levelsDir.empty() && !out.checkLevels) {
    error = "--levels-dir needs --check-levels";
    return false;
  }
  // Both are required: --level without --headless opens a window for a player, and --headless
  // without --level has no level to throw in.
  if (out.throws && !(out.headless && out.level)) {
    error = "--throws needs --headless and --level";
    return false;
  }
  if (out.throws && !out.inputFile.empty()) {
    error = "--throws and --input both drive the level; give one of them";
    return false;
  }
  // Grading and attempts are accepted without --headless. An attempts file passes here even
  // without a level, and the next check then asks for one.
  if ((out.character != 0 || out.magnet) && !out.gradeLevels && out.attemptsFile.empty() &&
      !(out.headless && out.level)) {
    // When both flags were given, only --magnet is named.
    error = std::string(out.magnet ? "--magnet" : "--character") +
            " needs --attempts, --grade-levels or --headless --level";
    return false;
  }
  if (!out.attemptsFile.empty() && !out.level) {
    error = "--attempts needs --level";
    return false;
  }
  // This comes before the --level test, so "--seconds 5 --level 2" without --headless is first
  // told that --headless is missing.
  if (out.seconds && !out.headless) {
    error = "--seconds needs --headless";
    return false;
  }
  if (out.seconds && out.level) {
    // A level run ends when its attempt completes; a time limit on it would be quietly ignored.
    error = "--seconds runs the start scene; a --level run ends when its attempt completes";
    return false;
  }
  // The timed pictures take their names from the --screenshot file (F.png gives F-T1.png), so
  // without it there is no name to write them under.
  if (!out.screenshotAt.empty() && out.screenshot.empty()) {
    error = "--screenshot-at needs --screenshot";
    return false;
  }
  if (!out.recordFile.empty() && out.headless) {
    error = "--record records the window's input; it does not go with --headless";
    return false;
  }
  return true;
}
