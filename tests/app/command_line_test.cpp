/*
 * Checks the command line at two levels. Most tests call the parsers in-process and look at the
 * filled Options, the list of throws or the error text; the Program test runs the built binary
 * through a shell and looks at its exit status. Refusals are matched by a piece of their message,
 * so the rest of the wording can change without breaking a test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "app/level_run.h"
#include "support/harness.h"

namespace {
// Puts a program name in front, because the parser takes argv as main receives it, with the flags
// starting at index 1. The list is taken by value, so the insertion leaves the caller's table of
// cases as it was.
bool Parse(std::vector<const char*> args, Options& out, std::string& error) {
  args.insert(args.begin(), "grenadier");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), out, error);
}
}  // namespace

TEST(CommandLine, AcceptsTheDocumentedFlags) {
  Options o;
  std::string error;
  // Some of these flags depend on others: --throws needs --headless and --level, and
  // --screenshot-at needs --screenshot. Taking one of those out of the list makes the whole parse
  // fail.
  ASSERT_TRUE(Parse({"--headless",      "--level",  "3",          "--throws",     "45:0.6,30:1",
                     "--seed",          "7",        "--json",     "--screenshot", "a.png",
                     "--screenshot-at", "1.5,3",    "--data-dir", "/tmp/x",       "--log",
                     "l.txt",           "--assets", "/opt/art",   "--renderer",   "software",
                     "--language",      "pseudo",   "--version"},
                    o, error))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.throws, "45:0.6,30:1");
  EXPECT_EQ(o.seed, 7u);
  EXPECT_TRUE(o.json);
  // Both times have exact binary forms, so comparing the doubles with == is sound.
  EXPECT_EQ(o.screenshotAt, (std::vector<double>{1.5, 3}));
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.assetsDir, "/opt/art");
  EXPECT_EQ(o.renderer, "software");
  EXPECT_EQ(o.language, "pseudo");
  EXPECT_TRUE(o.version);
}

TEST(CommandLine, TakesAWindowSizeAndSafeAreaInsets) {
  Options o;
  std::string error;
  ASSERT_TRUE(
      Parse({"--headless", "--window", "2340x1080", "--safe-area", "90,0,0,24.5"}, o, error))
      << error;
  EXPECT_EQ(o.windowWidth, 2340);
  EXPECT_EQ(o.windowHeight, 1080);
  // The insets are read in the order left, top, right, bottom, so 90 lands on the left and 24.5 on
  // the bottom.
  EXPECT_EQ(o.safeLeft, 90);
  EXPECT_EQ(o.safeTop, 0);
  EXPECT_EQ(o.safeRight, 0);
  EXPECT_EQ(o.safeBottom, 24.5f);
}

TEST(CommandLine, TheLanguageComesFromTheEnvironmentUnlessTheFlagNamesOne) {
  ::setenv("GRENADIER_LANGUAGE", "ja", 1);
  Options o;
  std::string error;
  // The variable is read during the parse, so each change to the environment shows in the next
  // call.
  ASSERT_TRUE(Parse({"--headless"}, o, error)) << error;
  EXPECT_EQ(o.language, "ja");
  // The variable still says ja here, which is what proves that the flag wins.
  ASSERT_TRUE(Parse({"--language", "ru"}, o, error)) << error;
  EXPECT_EQ(o.language, "ru");
  ::setenv("GRENADIER_LANGUAGE", "klingon", 1);
  EXPECT_FALSE(Parse({"--headless"}, o, error));
  // The message names the variable rather than --language, so the user learns where the bad value
  // came from.
  EXPECT_NE(error.find("GRENADIER_LANGUAGE needs en, fr"), std::string::npos) << error;
  ::unsetenv("GRENADIER_LANGUAGE");
  ASSERT_TRUE(Parse({"--headless"}, o, error)) << error;
  // The same Options object took ja and ru from earlier parses. An empty result shows that a parse
  // sets the language afresh instead of keeping what the object held.
  EXPECT_EQ(o.language, "");
}

TEST(CommandLine, RefusesBadUsageWithAReason) {
  struct Case {
    std::vector<const char*> args;
    const char* reason;
  };
  // Each case carries the companion flags it needs to reach the check it is about. With
  // --headless, "--seconds -1" gets as far as the range check; "--seconds 3" leaves it out on
  // purpose to meet the missing-flag check.
  const Case cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--level"}, "--level needs a value"},
      {{"--level", "zero"}, "--level needs a level number"},
      {{"--level", "0"}, "--level needs a level number"},
      {{"--headless", "--seconds", "-1"}, "--seconds needs a number"},
      {{"--seconds", "3"}, "--seconds needs --headless"},
      {{"--throws", "45:0.6"}, "--throws needs --headless and --level"},
      {{"--screenshot-at", "1"}, "--screenshot-at needs --screenshot"},
      {{"--screenshot", "a.png", "--screenshot-at", "1,x"}, "--screenshot-at needs game times"},
      {{"--seed", "-4"}, "--seed needs a non-negative integer"},
      // Numbers are plain decimals within what a run can take; hex and endless runs are typos.
      {{"--headless", "--seconds", "0x10"}, "--seconds needs a number of seconds from 0 to 3600"},
      {{"--headless", "--seconds", "1e300"}, "--seconds needs a number of seconds from 0 to 3600"},
      {{"--headless", "--seconds", "inf"}, "--seconds needs a number of seconds"},
      {{"--screenshot", "a.png", "--screenshot-at", "1e300"}, "--screenshot-at needs game times"},
      // An empty file name would quietly switch the feature off.
      {{"--headless", "--screenshot", ""}, "--screenshot needs a file or folder name"},
      {{"--input", ""}, "--input needs a file or folder name"},
      {{"--data-dir", ""}, "--data-dir needs a file or folder name"},
      {{"--input", "/"}, "--input needs an input file, not the folder '/'"},
      // The level check plays every level its own way; what it would ignore is refused.
      {{"--check-levels", "--throws", "45:0.6"}, "it does not take --throws"},
      {{"--check-levels", "--headless", "--seconds", "2"}, "it does not take --seconds"},
      // The check plays as a new player does, with no kit; a kit needs attempts to play.
      {{"--check-levels", "--magnet"}, "it does not take --magnet"},
      // A folder of player levels is for the check, and must be a folder.
      {{"--levels-dir", "."}, "--levels-dir needs --check-levels"},
      {{"--check-levels", "--levels-dir", "/dev/null"}, "--levels-dir needs a folder"},
      {{"--check-levels", "--levels-dir", ""}, "--levels-dir needs a file or folder name"},
      // A window's clipboard is the desktop's: a run never replaces what the player copied.
      {{"--clipboard", "code.txt"}, "--clipboard needs --headless"},
      {{"--headless", "--clipboard", "/"}, "--clipboard needs a file"},
      {{"--grade-levels", "--character", "4"}, "--character needs a character number from 0"},
      {{"--character", "3"}, "--character needs --attempts, --grade-levels or --headless"},
      {{"--renderer", "vulkan"}, "--renderer needs auto, gpu or software, not 'vulkan'"},
      // A level run ends with its attempt: a time limit on it would be ignored.
      {{"--headless", "--level", "1", "--seconds", "5"}, "a --level run ends when its attempt"},
      {{"--window", "2400"}, "--window needs a size like 2400x1080"},
      {{"--window", "0x720"}, "--window needs a size like"},
      {{"--window", "99999x720"}, "--window needs a size like"},
      {{"--window", "1280x720x3"}, "--window needs a size like"},
      {{"--safe-area", "90,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "90,0,0,0,0"}, "--safe-area needs four insets"},
      {{"--safe-area", "-1,0,0,0"}, "--safe-area needs four insets"},
      {{"--language", "pt"}, "--language needs en, fr, it, de, zh, ru, ja or pseudo, not 'pt'"},
      {{"--language"}, "--language needs a value"},
  };
  for (const Case& c : cases) {
    // New for each case, so nothing set by one refused command line can affect the next.
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The program itself, as CI and tools run it.
TEST(Program, ExitStatusesFollowTheContract) {
  // Every run gets this folder as its data folder, which keeps the tests away from a real player's
  // saves. The runs share it, so a file left there is seen by the runs after it.
  TempDir data;
  auto run = [&](const std::string& args) {
    // A shell splits this string, so quoting matters: '' in the arguments below reaches the
    // program as an empty argument. Both output streams are discarded because only the status
    // counts here.
    std::string cmd = std::string(GRENADIER_BINARY) + " --data-dir " + data.path().string() + " " +
                      args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code itself, so the code has to be unpacked.
    // A shell that did not exit normally gives -1, which matches none of the expected values 0, 1
    // and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_EQ(run("--headless --seconds 1"), 0);
  // Status 2 means the command line was refused; status 1, below, means it was accepted but the
  // program could not start.
  EXPECT_EQ(run("--no-such-flag"), 2);
  // Assets that are not there: a clear message and 1, before any window or scene.
  EXPECT_EQ(run("--headless --seconds 1 --assets " + data.path().string()), 1);
  EXPECT_EQ(run("--headless --seconds 1e300"), 2);
  EXPECT_EQ(run("--check-levels --throws 45:0.6"), 2);
  EXPECT_EQ(run("--headless --input /"), 2);
  EXPECT_EQ(run("--headless --screenshot ''"), 2);
  EXPECT_EQ(run("--headless --level 1 --throws 1e300:0.5"), 2);
  // A number no double holds in the player's settings: reported, and the game runs on.
  data.Write("settings.json", R"({"prefs.salt": 1e400})");
  EXPECT_EQ(run("--headless --seconds 0.1"), 0);
  // Removed so that the next run, in the same data folder, starts without the damaged settings.
  std::filesystem::remove(data.path() / "settings.json");
  // No display and no --headless: a clear message and 1.
  std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + GRENADIER_BINARY +
                    " --data-dir " + data.path().string() + " 2>&1";
  // env drops the display variables for this one command only. Error output is merged into
  // standard output so that the message can be searched along with the status.
  const ShellRun noDisplay = RunShell(cmd);
  EXPECT_EQ(noDisplay.status, 1);
  EXPECT_NE(noDisplay.output.find("no display available"), std::string::npos) << noDisplay.output;
}

TEST(CommandLine, ThrowListsTakeAnOptionalWaitAndRefuseAnythingElse) {
  std::vector<ScriptedThrow> throws;
  std::string error;
  // Commas separate throws and colons separate the angle, the length and the optional wait. So
  // "30:1:2.5" is angle 30, length 1 and a wait of 2.5, while "45:0.6" gets a wait of 0.
  ASSERT_TRUE(ParseThrows("45:0.6,30:1:2.5", throws, error)) << error;
  ASSERT_EQ(throws.size(), 2u);
  EXPECT_EQ(throws[0].angle, 45);
  // 0.6 has no exact binary form, so the check allows a few units of rounding.
  EXPECT_FLOAT_EQ(throws[0].length, 0.6f);
  EXPECT_FLOAT_EQ(throws[0].delay, 0);
  EXPECT_EQ(throws[1].angle, 30);
  EXPECT_FLOAT_EQ(throws[1].delay, 2.5f);
  // Covers missing parts, a length above 1, a negative or non-numeric wait, a fourth part, a
  // trailing comma, hex, and values that are not finite or far too large. The angle -3601 lies
  // just outside the -3600 to 3600 degrees that a level file's attacks may use.
  for (const char* bad :
       {"", "45", "45:", "45:1.5", "45:0.5:-1", "45:0.5:x", "45:0.5:1:2", "45:0.5,", "nan:0.5",
        "45:0.5:inf", "1e300:0.5", "0x10:0.5", "45:0.5:1e300", "-3601:0.5"}) {
    EXPECT_FALSE(ParseThrows(bad, throws, error)) << bad;
    EXPECT_NE(error.find("--throws needs items like"), std::string::npos) << bad;
  }
}
