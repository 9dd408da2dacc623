// Runs that must end however the level or the command line behaves: a held game clock, broken
// scenes, odd arguments, files that are not files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/level_run.h"
#include "app/load_error_screen.h"
#include "platform/core/assets.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/render/png_file.h"
#include "platform/render/render_device.h"
#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "support/harness.h"

TEST(HostileRun, AnAttemptWithTheGameClockHeldStillEnds) {
  GameHarness game;
  std::string error;
  ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
  // As a pause dialog in the layout would: scaled time stops for good.
  Time::SetTimeScale(0);
  LogCapture log;
  const double before = Time::realtimeSinceStartupAsDouble();
  const LevelResult r = PlayThrows(game.session(), {{45, 0.6f, 0}}, 5);
  const double unscaled = Time::realtimeSinceStartupAsDouble() - before;
  Time::SetTimeScale(1);
  EXPECT_FALSE(r.completed);
  EXPECT_LT(r.game_seconds, 0.1);
  EXPECT_GE(unscaled, 5);
  EXPECT_LE(unscaled, 21);
  EXPECT_TRUE(log.Contains("the game clock held")) << "the stop is explained";
}

TEST(HostileRun, AtomicWritesRefuseWhatIsNotARegularFileAndWriteThroughLinks) {
  namespace fs = std::filesystem;
  TempDir dir;
  // A folder and a pipe where a file should go are left as they are.
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  for (const char* name : {"folder", "pipe"}) {
    std::string error;
    EXPECT_FALSE(Files::WriteAtomically(dir.path() / name, "x", &error)) << name;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(fs::is_regular_file(dir.path() / name)) << name;
  }
  // A device node too: the screenshot writer once replaced a device node with a picture when run as
  // root.
  std::string error;
  EXPECT_FALSE(Files::WriteAtomically("/dev/null", "x", &error));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  FrameImage image;
  image.width = 2;
  image.height = 2;
  image.rgba.assign(16, 255);
  EXPECT_FALSE(WritePng(image, dir.path() / "folder", kPngFastest, error));
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));

  // A link is written through: it stays a link and its file gets the bytes.
  dir.Write("real.txt", "old");
  fs::create_symlink(dir.path() / "real.txt", dir.path() / "link.txt");
  ASSERT_TRUE(Files::WriteAtomically(dir.path() / "link.txt", "new", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_EQ(Files::Read(dir.path() / "real.txt"), "new");
  ASSERT_TRUE(WritePng(image, dir.path() / "link.txt", kPngFastest, error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.txt"));
  EXPECT_EQ(Files::Read(dir.path() / "real.txt")->substr(1, 3), "PNG");
  // A link planted at the temporary name is not followed.
  dir.Write("victim.txt", "keep");
  fs::create_symlink(dir.path() / "victim.txt", dir.path() / "plain.txt.tmp");
  ASSERT_TRUE(Files::WriteAtomically(dir.path() / "plain.txt", "mine", &error)) << error;
  EXPECT_EQ(Files::Read(dir.path() / "victim.txt"), "keep");
  EXPECT_EQ(Files::Read(dir.path() / "plain.txt"), "mine");
}

namespace {
// The program run as a player or a script would, with its output and exit status.
ShellRun Program(const std::string& args) {
  return RunShell(std::string(GRENADIER_BINARY) + " " + args + " 2>&1");
}
}  // namespace

TEST(HostileRun, OddCommandLinesAreRefusedBeforeAnyWork) {
  namespace fs = std::filesystem;
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  dir.Write("throws.txt", "45:0.6\n");
  dir.Write("input.txt", "1 quit\n");
  const std::string folder = dir.path().string();
  const std::string fifo = (dir.path() / "fifo").string();
  const std::string input = (dir.path() / "input.txt").string();
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--data-dir", "--json"}, "--data-dir needs a value, not the option '--json'"},
      {{"--level", "1", "--attempts", folder}, "--attempts needs a file, not the folder"},
      {{"--headless", "--level", "1", "--throws", "45:0.6", "--input", input},
       "--throws and --input both drive the level"},
      {{"--contact-sheet", folder + "/missing/sheet.png"}, "there is no folder"},
      {{"--headless", "--screenshot", "/dev/full"}, "is not a regular file"},
      {{"--headless", "--input", fifo}, "--input needs a file, not the non-file"},
      {{"--headless", "--input", "/dev/zero"}, "--input needs a file, not the non-file"},
      {{"--level", "1", "--attempts", fifo}, "--attempts needs a file, not the non-file"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"grenadier"};
    std::string joined;
    for (const auto& a : c.args) {
      argv.push_back(a.c_str());
      joined += a + " ";
    }
    Options options;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options, error))
        << joined;
    EXPECT_NE(error.find(c.error), std::string::npos) << joined << "-> " << error;
  }
  // Through the program: exit 2 and the message, and no folder made from the stray option.
  const ShellRun run = Program("--data-dir --json --headless");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find("needs a value"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists("--json"));
}

TEST(HostileRun, ASettingsFileThatIsAPipeIsRefusedWithoutWaiting) {
  TempDir data;
  ASSERT_EQ(::mkfifo((data.path() / "settings.json").c_str(), 0600), 0);
  const ShellRun run = Program("--data-dir " + data.path().string() + " --headless --seconds 0.1");
  EXPECT_EQ(run.status, 0) << run.output;  // the defaults stand in
  EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
}

TEST(HostileRun, AScreenThatCannotLoadEndsAHeadlessRunWithStatusOne) {
  namespace fs = std::filesystem;
  const std::string menu = *Files::Read(Paths::AssetDir() / "scenes" / "Menu.json");
  // Each damaged file is named in the error, whichever screen first trips over it.
  const struct {
    const char* file;  // under assets/
    std::string text;
    const char* named;
  } cases[] = {
      // The level map's scene cut short, as a full disk or a broken download leaves it.
      {"scenes/Menu.json", menu.substr(0, menu.size() / 2), "scenes/Menu.json"},
      {"scenes.json", R"({"scenes": []})", "scenes.json: /scenes: no scene with index 0"},
      {"sprites.json", "{}", "sprites.json: /: holds no sprites"},
  };
  // A player who has played before: with a store on disk, the start-up scene fails before its
  // first frame while the keys of the store's entries are still being derived on workers, and
  // the program must end with its status under them (it once crashed in their libcrypto, freed
  // at exit before the workers were done, nine runs in ten). A few runs each, for that race.
  TempDir data;
  ASSERT_EQ(Program("--data-dir " + data.path().string() + " --headless --seconds 0.1").status, 0);
  ASSERT_TRUE(fs::exists(data.path() / "prefs.db"));
  for (const auto& c : cases) {
    TempDir copy;
    fs::copy(Paths::AssetDir(), copy.path() / "assets", fs::copy_options::recursive);
    std::ofstream(copy.path() / "assets" / c.file, std::ios::trunc) << c.text;
    for (int i = 0; i < 3; ++i) {
      const ShellRun run =
          Program("--assets " + (copy.path() / "assets").string() + " --data-dir " +
                  data.path().string() + " --headless --seconds 20");
      EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
      EXPECT_NE(run.output.find(c.named), std::string::npos) << c.file << "\n" << run.output;
    }
  }

  // In a window the player sees why, in their language, with a way out.
  GameHarness game;
  ShowLoadErrorScreen();
  GameObject* screen = GameObject::Find("LoadErrorScreen");
  ASSERT_NE(screen, nullptr);
  bool titled = false;
  for (Text* t : screen->GetComponentsInChildren<Text>())
    titled = titled || t->text == Localization::Get("error.title");
  EXPECT_TRUE(titled);
  EXPECT_NE(screen->GetComponentInChildren<Button>(), nullptr);
}

TEST(HostileRun, AContactSheetWithALevelThatDoesNotLoadSaysSoAndFails) {
  namespace fs = std::filesystem;
  // A pack of two levels, the second cut short: the sheet is still drawn (its cell red), but the
  // run names the level and its file and ends with status 1 instead of "drawn".
  TempDir copy;
  fs::copy(Paths::AssetDir(), copy.path() / "assets", fs::copy_options::recursive);
  for (int level = 3;
       fs::exists(copy.path() / "assets/levels" / ("Level_" + std::to_string(level) + ".json"));
       ++level)
    fs::remove(copy.path() / "assets/levels" / ("Level_" + std::to_string(level) + ".json"));
  const fs::path second = copy.path() / "assets/levels/Level_2.json";
  const std::string text = *Files::Read(second);
  std::ofstream(second, std::ios::trunc) << text.substr(0, text.size() / 2);
  const fs::path sheet = copy.path() / "sheet.png";
  const ShellRun run = Program("--assets " + (copy.path() / "assets").string() +
                               " --contact-sheet " + sheet.string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("level 1 drawn"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("level 2 does not load"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Level_2"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("level 2 drawn"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(sheet));
}

TEST(HostileRun, ALevelOfThousandsOfPiecesIsRefusedOrLoadsInTime) {
  namespace fs = std::filesystem;
  TempDir copy;
  fs::copy(Paths::AssetDir(), copy.path() / "assets", fs::copy_options::recursive);
  const fs::path old = Paths::AssetDir();
  Paths::SetAssetDir(copy.path() / "assets");
  Assets::ClearCache();
  auto level = nlohmann::json::parse(*Files::Read(copy.path() / "assets/levels/Level_1.json"));
  auto write = [&](const nlohmann::json& j) {
    std::ofstream(copy.path() / "assets/levels/Level_1.json", std::ios::trunc) << j.dump();
    Assets::ClearCache();
  };
  std::string error;
  // A hundred enemies: more than the level counter goes to.
  auto many = level;
  for (int i = 0; i < 100; ++i)
    many["topographic"]["children"].push_back(
        {{"template", "Enemy"}, {"position", {-5 + (i % 20) * 0.5, 2 + (i / 20)}}});
  write(many);
  EXPECT_FALSE(Attacks::Load(1, error));
  EXPECT_NE(error.find("at most 99 enemies"), std::string::npos) << error;
  // Five thousand terrain blocks on one object: past the cap of components in one file.
  auto blocks = level;
  nlohmann::json components = nlohmann::json::array();
  for (int i = 0; i < 5000; ++i)
    components.push_back({{"type", "TerrainBlock"}, {"size", {0.5, 0.5}}});
  blocks["topographic"]["children"].push_back({{"name", "Heap"}, {"components", components}});
  write(blocks);
  EXPECT_FALSE(Attacks::Load(1, error));
  EXPECT_NE(error.find("too many components"), std::string::npos) << error;
  // Two thousand under the cap load and play, none costing the others (no search over the
  // object's components for each collider).
  components.erase(components.begin() + 2000, components.end());
  blocks["topographic"]["children"].back()["components"] = components;
  write(blocks);
  {
    GameHarness game;
    ASSERT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    const LevelResult r = PlayThrows(game.session(), {{45, 0.6f, 0}}, 1);
    EXPECT_GE(r.game_seconds, 0.9);
  }
  Paths::SetAssetDir(old);
  Assets::ClearCache();
}
