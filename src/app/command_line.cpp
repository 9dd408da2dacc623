#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

template <class T>
bool ParseInteger(const std::string& s, T& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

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
                                   and its stored grid figure
  --grade-levels                   measure the grid of first throws that win each level (or
                                   only --level N) and store it in assets/levels/difficulty.json
  --attempts FILE                  with --level: play one attempt per line of FILE ('-': standard
                                   input), each a throw list as for --throws; JSON lines out
  --contact-sheet F.png            draw every level's opening frame into one PNG grid
  --seconds S                      with --headless: run the start scene for S game seconds
  --input FILE                     replay recorded input from the start scene
  --record FILE                    record the window's input to FILE
  --screenshot F.png               write the last frame to F.png
  --screenshot-at T1,T2            also write F-T1.png, F-T2.png at those game times
  --data-dir DIR                   where the save data lives
  --log FILE                       write the debug log to FILE (headless default: stderr)
  --help                           show this text

exit status: 0 done, 1 runtime failure, 2 bad usage
)";
}

bool ParseCommandLine(int argc, const char* const* argv, Options& out, std::string& error) {
  out = Options{};
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = flag + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string v;
    if (flag == "--help" || flag == "-h") {
      out.help = true;
    } else if (flag == "--headless") {
      out.headless = true;
    } else if (flag == "--json") {
      out.json = true;
    } else if (flag == "--check-levels") {
      out.checkLevels = true;
    } else if (flag == "--grade-levels") {
      out.gradeLevels = true;
    } else if (flag == "--attempts") {
      if (!value(out.attemptsFile)) return false;
    } else if (flag == "--contact-sheet") {
      if (!value(out.contactSheet)) return false;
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
      if (!ParseInteger(v, s)) {
        error = "--seed needs a non-negative integer, not '" + v + "'";
        return false;
      }
      out.seed = s;
    } else if (flag == "--seconds") {
      double s;
      if (!value(v)) return false;
      if (!ParseDouble(v, s) || s < 0) {
        error = "--seconds needs a number of seconds, not '" + v + "'";
        return false;
      }
      out.seconds = s;
    } else if (flag == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (flag == "--screenshot-at") {
      if (!value(v)) return false;
      size_t start = 0;
      while (start <= v.size()) {
        size_t comma = v.find(',', start);
        std::string part =
            v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double t;
        if (!ParseDouble(part, t) || t < 0) {
          error = "--screenshot-at needs game times like 1.5,3, not '" + v + "'";
          return false;
        }
        out.screenshotAt.push_back(t);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (flag == "--data-dir") {
      if (!value(out.dataDir)) return false;
    } else if (flag == "--input") {
      if (!value(out.inputFile)) return false;
    } else if (flag == "--record") {
      if (!value(out.recordFile)) return false;
    } else if (flag == "--log") {
      if (!value(out.logFile)) return false;
    } else {
      error = "unknown option '" + flag + "'";
      return false;
    }
  }
  if (out.throws && !(out.headless && out.level)) {
    error = "--throws needs --headless and --level";
    return false;
  }
  if (!out.attemptsFile.empty() && !out.level) {
    error = "--attempts needs --level";
    return false;
  }
  if (out.seconds && !out.headless) {
    error = "--seconds needs --headless";
    return false;
  }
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
