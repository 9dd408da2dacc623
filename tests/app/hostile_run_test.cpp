// Runs that must end however the level or the command line behaves: a held game clock, broken
// scenes, odd arguments, files that are not files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/level_run.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/png_file.h"
#include "platform/render/render_device.h"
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
  // A device node too: the screenshot writer once replaced a device node with a picture when run as root.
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
