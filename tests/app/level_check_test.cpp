// The level check: the shipped levels through the program, and a broken copy of them in process.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/level_check.h"
#include "platform/core/assets.h"
#include "platform/core/paths.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
int ShippedLevels() {
  int n = 0;
  while (fs::exists(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(n + 1) + ".json")))
    ++n;
  return n;
}

// A copy of the shipped assets with only levels 1..`levels`, so a check of the copy stays short.
void CopyAssets(const TempDir& dir, int levels) {
  fs::copy(Paths::AssetDir(), dir.path() / "assets", fs::copy_options::recursive);
  for (int n = levels + 1; n <= ShippedLevels(); ++n)
    fs::remove(dir.path() / "assets" / "levels" / ("Level_" + std::to_string(n) + ".json"));
}

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f))
    text += buf;
  return text;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '{') continue;  // log lines
    out.push_back(nlohmann::json::parse(line));
  }
  return out;
}
}  // namespace

TEST(LevelCheck, EveryShippedLevelIsWonByItsStoredSolution) {
  TempDir data;
  const std::string cmd = std::string(GRENADIER_BINARY) + " --data-dir " + data.path().string() +
                          " --check-levels --json 2>/dev/null";
  const ShellRun run = RunShell(cmd);
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  const auto lines = JsonLines(output);
  ASSERT_EQ(static_cast<int>(lines.size()), ShippedLevels()) << output;
  ASSERT_GE(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["level"], static_cast<int>(i + 1));
    EXPECT_EQ(lines[i]["won"], true) << lines[i].dump();
    EXPECT_GE(lines[i]["stars"].get<int>(), 1);
    // Every shipped solution survives nudges and other seeds, and every level has its grid
    // figure measured on the level as it ships.
    EXPECT_EQ(lines[i]["robust"], true) << lines[i].dump();
    EXPECT_TRUE(lines[i]["grid_share"].is_number()) << lines[i].dump();
    EXPECT_EQ(lines[i]["grid_stale"], false) << lines[i].dump();
  }
}

TEST(LevelCheck, ALevelThatDoesNotLoadOrIsNotWonFailsTheCheckAndTheRestStillRun) {
  const fs::path shipped = Paths::AssetDir();
  TempDir copy;
  CopyAssets(copy, 4);
  const fs::path levels = copy.path() / "assets" / "levels";
  // Level 1 thrown backwards at the thrower's feet; level 2 with an unknown template.
  {
    std::ifstream in(levels / "Level_1.json");
    nlohmann::json l = nlohmann::json::parse(in);
    l["attacks"] = {{{"angel", 180}, {"force", 0.1}, {"delay", 0}}};
    std::ofstream(levels / "Level_1.json") << l.dump();
  }
  std::ofstream(levels / "Level_2.json") << R"({"GrenadeCount": 3, "EliminateCount": 1,
      "topographic": {"name": "L", "tag": "Topographic", "children": [{"template": "NoSuch"}]}})";

  Paths::SetAssetDir(copy.path() / "assets");
  Assets::ClearCache();
  std::FILE* out = std::tmpfile();
  const int status = CheckLevels(true, 1, out);
  Paths::SetAssetDir(shipped);
  Assets::ClearCache();

  const std::string text = ReadAll(out);
  std::fclose(out);
  EXPECT_EQ(status, 1);
  const auto lines = JsonLines(text);
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0]["won"], false);
  EXPECT_FALSE(lines[1].contains("stars"));
  EXPECT_NE(lines[1]["error"].get<std::string>().find("NoSuch"), std::string::npos) << text;
  for (size_t i = 2; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]["won"], true) << lines[i].dump();
}

TEST(LevelCheck, ASolutionThatWinsOnlyAtItsExactAimFailsAsNotRobust) {
  // An enemy under a roof behind a wall, reached by one throw that grazes the roof's corner: the
  // stored aim wins, a degree or two hundredths of length either way do not.
  const fs::path shipped = Paths::AssetDir();
  TempDir copy;
  CopyAssets(copy, 1);
  std::ofstream(copy.path() / "assets" / "levels" / "Level_1.json") << R"({
    "GrenadeCount": 3, "EliminateCount": 1, "playerPosition": [-8, -4],
    "topographic": {"name": "L", "tag": "Topographic", "children": [
      {"name": "Ground", "position": [0, -5.5], "components": [{"type": "TerrainBlock", "size": [24, 3], "look": "grass"}]},
      {"name": "Wall", "position": [2.5, -2.25], "components": [{"type": "TerrainBlock", "size": [0.8, 3.5], "look": "rock"}]},
      {"name": "Roof", "position": [4.6, 0.4], "components": [{"type": "TerrainBlock", "size": [3, 0.4], "look": "rock"}]},
      {"template": "Enemy", "name": "Enemy 1", "position": [3.5, -4]}]},
    "attacks": [{"angel": 50, "force": 0.96, "delay": 0}]})";
  Paths::SetAssetDir(copy.path() / "assets");
  Assets::ClearCache();
  std::FILE* out = std::tmpfile();
  const int status = CheckLevels(true, 1, out);
  Paths::SetAssetDir(shipped);
  Assets::ClearCache();
  const std::string text = ReadAll(out);
  std::fclose(out);

  EXPECT_EQ(status, 1) << text;
  const auto lines = JsonLines(text);
  ASSERT_EQ(lines.size(), 1u) << text;
  EXPECT_EQ(lines[0]["won"], true) << text;
  EXPECT_EQ(lines[0]["robust"], false) << text;
  EXPECT_LT(lines[0]["aim_share"].get<double>(), 0.75) << text;
}

TEST(LevelCheck, AttemptsInOneProcessDoNotLeakIntoEachOther) {
  // The first blast of a run changes global physics settings and a win writes the save; each
  // attempt must still play as if it were the first of its process.
  AttemptRunner runner;
  std::string error;
  using Stop = AttemptRunner::Stop;
  auto first = runner.Run(1, {{45, 0.6f, 0}}, 1, Stop::AtCompletion, error);
  ASSERT_TRUE(first) << error;
  auto other = runner.Run(2, {{30, 1.0f, 0}, {60, 0.7f, 0}}, 7, Stop::AtCompletionOrLoss, error);
  ASSERT_TRUE(other) << error;
  auto again = runner.Run(1, {{45, 0.6f, 0}}, 1, Stop::AtCompletion, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(first->ToJson(), again->ToJson());
  EXPECT_TRUE(first->won);

  auto verdict = runner.Run(1, {{45, 0.6f, 0}}, 1, Stop::AtVerdict, error);
  ASSERT_TRUE(verdict) << error;
  EXPECT_TRUE(verdict->won);
  // The verdict comes before the two seconds the completion step waits.
  EXPECT_LT(verdict->game_seconds, first->game_seconds - 1.5);
}

// Work spread over processes comes back as one process would make it: every index once, in
// order, and more than one process did it. (The attempts themselves play alike in any process:
// AttemptsInOneProcessDoNotLeakIntoEachOther.) Run in a child of its own, which has the single
// thread a fork needs; it plays no game, since this process's other tests leave the game's
// worker threads in states a fork cannot take along.
TEST(LevelCheck, SpreadWorkComesBackInOrderFromSeveralProcesses) {
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "one core to spare or none";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // A process with other threads does the work itself (an emulator such as qemu-user runs
    // threads of its own in every process): nothing to spread then.
    std::error_code ec;
    int threads = 0;
    for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
      ++threads;
    if (threads != 1) _exit(3);
    constexpr size_t kCount = 101;  // not a multiple of any likely number of workers
    const std::vector<std::string> spread = SpreadAttempts(
        kCount, [](size_t i) { return std::to_string(i * i) + " " + std::to_string(::getpid()); });
    std::set<std::string> processes;
    int code = spread.size() == kCount ? 0 : 1;
    for (size_t i = 0; code == 0 && i < kCount; ++i) {
      const size_t space = spread[i].find(' ');
      if (space == std::string::npos || spread[i].substr(0, space) != std::to_string(i * i))
        code = 1;
      else
        processes.insert(spread[i].substr(space + 1));
    }
    if (code == 0 && processes.size() < 2) code = 2;
    std::fflush(nullptr);
    _exit(code);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this process has threads besides its own";
  EXPECT_NE(WEXITSTATUS(status), 1) << "an index is missing, doubled or out of order";
  EXPECT_NE(WEXITSTATUS(status), 2) << "the work was not spread over processes";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LevelCheck, AFolderOfPlayerLevelsIsCheckedFileByFileAndLeftAsItWas) {
  auto shipped = [](int n) {
    std::ifstream in(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(n) + ".json"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  nlohmann::json unproven = nlohmann::json::parse(shipped(1));
  unproven.erase("attacks");
  const std::string broken = R"({"GrenadeCount": 3, "topographic": )";
  TempDir dir;
  dir.Write("My_Level_1.json", shipped(2));  // proven: its stored solution wins
  dir.Write("My_Level_2.json", broken);
  dir.Write("My_Level_3.json", unproven.dump());  // never won, so nothing to replay
  dir.Write("notes.txt", "not a level");

  std::FILE* out = std::tmpfile();
  const int status = CheckPlayerLevels(dir.path(), true, 1, out);
  const std::string text = ReadAll(out);
  std::fclose(out);
  EXPECT_EQ(status, 1) << text;
  const auto lines = JsonLines(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0]["file"], "My_Level_1.json");
  EXPECT_EQ(lines[0]["won"], true) << lines[0].dump();
  EXPECT_EQ(lines[0]["robust"], true) << lines[0].dump();
  EXPECT_EQ(lines[0]["stars"], 3) << lines[0].dump();
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(lines[i]["won"], false) << lines[i].dump();
    EXPECT_FALSE(lines[i].contains("stars")) << lines[i].dump();
  }
  EXPECT_NE(lines[1]["error"].get<std::string>().find("My_Level_2.json"), std::string::npos);
  EXPECT_NE(lines[2]["error"].get<std::string>().find("/attacks"), std::string::npos);
  {
    std::ifstream in(dir.path() / "My_Level_2.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken) << "left as it was";
  }

  // Through the program, a folder whose levels all win passes, one text line per file.
  TempDir good, data;
  good.Write("My_Level_4.json", shipped(2));
  const std::string cmd = std::string(GRENADIER_BINARY) + " --data-dir " + data.path().string() +
                          " --check-levels --levels-dir " + good.path().string() + " 2>/dev/null";
  const ShellRun run = RunShell(cmd);
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_NE(output.find("My_Level_4.json: won, 3 stars"), std::string::npos) << output;
}

TEST(LevelCheck, AnAttemptListPlaysEveryLineAndReportsBadOnesWithoutStopping) {
  std::FILE* in = std::tmpfile();
  std::fputs("45:0.6\nforty-five\n\n180:0.1\n", in);
  std::rewind(in);
  std::FILE* out = std::tmpfile();
  const int status = RunAttemptList(1, 1, in, out);
  std::fclose(in);
  const std::string text = ReadAll(out);
  std::fclose(out);
  EXPECT_EQ(status, 1);
  const auto lines = JsonLines(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0]["throws"], "45:0.6");
  EXPECT_EQ(lines[0]["won"], true);
  EXPECT_TRUE(lines[1].contains("error"));
  EXPECT_EQ(lines[2]["won"], false);
  // A lost attempt with grenades to spare ends when nothing is left moving, not when the clock
  // runs out.
  EXPECT_LT(lines[2]["game_seconds"].get<double>(), 30) << text;
}

TEST(LevelCheck, AKitChangesWhatAnAttemptCanDoAndANewPlayerHasNone) {
  // Shipped levels built around a kit: 43 hides its enemy behind a gate whose slot only the big
  // blast of character 3's hero grenade reaches through; 42 walls its enemy off from a bomb,
  // and the magnet lets the bomb's blast through. 41 lets a wheel do the killing seconds after
  // the last blast, which the loss rule must wait for.
  struct Case {
    int level;
    ScriptedThrow thrown;
    AttemptKit kit;
    bool won;
    int grenadesLeft;
  };
  const Case cases[] = {
      {43, {30, 0.8f, 0}, {}, false, 2},  {43, {30, 0.8f, 0}, {3, false}, true, 5},
      {42, {38, 0.76f, 0}, {}, false, 2}, {42, {38, 0.76f, 0}, {0, true}, true, 2},
      {41, {72, 0.67f, 0}, {}, true, 2},
  };
  AttemptRunner runner;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " with '" + c.kit.Name() + "'");
    std::string error;
    auto r =
        runner.Run(c.level, {c.thrown}, 1, AttemptRunner::Stop::AtCompletionOrLoss, error, c.kit);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->won, c.won);
    EXPECT_EQ(r->grenades_left, c.grenadesLeft);
  }
}

TEST(LevelCheck, TheThrowFinderMeasuresRobustnessAsTheCheckDoes) {
  // tools/find_throws.py --robust picks the solutions the check then judges: the two must nudge
  // by the same steps and replay under the same seeds, or a "robust" find fails the check.
  std::ifstream in(fs::path(GRENADIER_TEST_DIR) / ".." / "tools" / "find_throws.py");
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const std::string tool = text.str();
  std::string nudges = "NUDGES = [";
  for (size_t i = 0; i < std::size(LevelFigures::kNudges); ++i) {
    const LevelFigures::Nudge& n = LevelFigures::kNudges[i];
    char item[64];
    std::snprintf(item, sizeof item, "%s(%d, %g, %g)", i ? ", " : "", n.angle, n.length, n.delay);
    nudges += item;
  }
  nudges += "]";
  auto flat = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != ' ' && c != '\n') out += c;
    return out;
  };
  EXPECT_NE(flat(tool).find(flat(nudges)), std::string::npos) << nudges;
  EXPECT_NE(tool.find("SEED_COUNT = " + std::to_string(LevelFigures::kSeedCount) + "\n"),
            std::string::npos);
  EXPECT_NE(tool.find("NUDGE_SEEDS = " + std::to_string(LevelFigures::kNudgeSeeds) + "\n"),
            std::string::npos);
  EXPECT_EQ(LevelFigures::SeedAt(3), 2u + 3u * 7919u) << "find_throws.py's seed_at(i)";
  EXPECT_NE(tool.find("return 2 + i * 7919"), std::string::npos);
}
