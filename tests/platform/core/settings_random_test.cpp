#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "support/harness.h"

TEST(Settings, DataFolderOverrideReplacesDefaultsButNeverTheSaveFormat) {
  GameHarness game;
  // Defaults with a few ordinary settings beside the save format's constants.
  TempDir assets;
  assets.Write("settings.json", R"({"prefs.salt": 1877364931,
      "prefs.pbkdf2_salt": "4772656e616469657253616c74",
      "demo.count": 3, "demo.rate": 0.5, "demo.url": "http://a"})");
  TempDir data;
  data.Write("settings.json", R"({"demo.count": 7, "demo.rate": 2, "demo.url": 12,
      "prefs.salt": 5, "prefs.pbkdf2_salt": "00000000000000000000000000", "no.such": "x"})");
  const auto previousAssets = Paths::AssetDir();
  const auto previousData = Paths::DataDir();
  Paths::SetAssetDir(assets.path());
  Paths::SetDataDir(data.path());
  LogCapture log;
  EXPECT_TRUE(Settings::Load());
  EXPECT_EQ(Settings::GetInt("demo.count"), 7);
  EXPECT_EQ(Settings::GetFloat("demo.rate"), 2.0);  // an integer is a number too
  EXPECT_EQ(Settings::GetString("demo.url"), "http://a");
  EXPECT_TRUE(log.Contains("settings.json: key 'demo.url' must be a string, not an integer"));
  EXPECT_TRUE(log.Contains("settings.json: unknown key 'no.such' ignored"));
  // Every saved entry was encrypted with these; an override would make them all unreadable.
  EXPECT_EQ(Settings::GetInt("prefs.salt"), 1877364931);
  EXPECT_EQ(Settings::GetString("prefs.pbkdf2_salt"), "4772656e616469657253616c74");
  EXPECT_EQ(log.Count("is a constant of the save format and cannot be overridden"), 2);

  // A float where an integer belongs is named as such (not "a number, not a number").
  data.Write("settings.json", R"({"demo.count": 1.5})");
  log.Clear();
  EXPECT_TRUE(Settings::Load());
  EXPECT_TRUE(log.Contains("key 'demo.count' must be an integer, not a number; default kept"));
  EXPECT_EQ(Settings::GetInt("demo.count"), 3);

  data.Write("settings.json", "{ broken");
  log.Clear();
  EXPECT_TRUE(Settings::Load());
  EXPECT_TRUE(log.Contains("malformed JSON"));
  EXPECT_EQ(Settings::GetInt("demo.count"), 3);
  Paths::SetAssetDir(previousAssets);
  Paths::SetDataDir(previousData);
  Settings::Load();
}

TEST(Random, SeededSourceRepeatsAndKeepsItsBounds) {
  Random::InitState(42);
  std::vector<int> first;
  for (int i = 0; i < 100; ++i)
    first.push_back(Random::Range(0, 3));
  Random::InitState(42);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(Random::Range(0, 3), first[static_cast<size_t>(i)]);
  int seen[3] = {0, 0, 0};
  for (int v : first)
    ++seen[v];
  for (int s : seen)
    EXPECT_GT(s, 15);  // every value turns up; max is excluded
  for (int i = 0; i < 1000; ++i) {
    float f = Random::Range(-0.1f, 0.1f);
    ASSERT_GE(f, -0.1f);
    ASSERT_LE(f, 0.1f);
  }
  EXPECT_EQ(Random::Range(5, 5), 5);
}
