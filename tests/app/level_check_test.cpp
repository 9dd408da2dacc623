// The level check: the shipped levels through the program, and a broken copy of them in process.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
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
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[512];
  while (fgets(buf, sizeof buf, p))
    output += buf;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  const auto lines = JsonLines(output);
  ASSERT_EQ(static_cast<int>(lines.size()), ShippedLevels()) << output;
  ASSERT_GE(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["level"], static_cast<int>(i + 1));
    EXPECT_EQ(lines[i]["won"], true) << lines[i].dump();
    EXPECT_GE(lines[i]["stars"].get<int>(), 1);
  }
}

TEST(LevelCheck, ALevelThatDoesNotLoadOrIsNotWonFailsTheCheckAndTheRestStillRun) {
  const fs::path shipped = Paths::AssetDir();
  TempDir copy;
  fs::copy(shipped, copy.path() / "assets", fs::copy_options::recursive);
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

  std::rewind(out);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out))
    text += buf;
  std::fclose(out);
  EXPECT_EQ(status, 1);
  const auto lines = JsonLines(text);
  ASSERT_EQ(static_cast<int>(lines.size()), ShippedLevels()) << text;
  EXPECT_EQ(lines[0]["won"], false);
  EXPECT_FALSE(lines[1].contains("stars"));
  EXPECT_NE(lines[1]["error"].get<std::string>().find("NoSuch"), std::string::npos) << text;
  for (size_t i = 2; i < lines.size(); ++i)
    EXPECT_EQ(lines[i]["won"], true) << lines[i].dump();
}
