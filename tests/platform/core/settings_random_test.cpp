#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/settings.h"
#include "support/harness.h"

TEST(Settings, DataFolderOverrideReplacesDefaultsAndRefusesBadKeys) {
  GameHarness game;
  TempDir data;
  data.Write("settings.json", R"({"prefs.salt": 5, "prefs.pbkdf2_salt": 12, "no.such": "x"})");
  auto previous = Paths::DataDir();
  Paths::SetDataDir(data.path());
  LogCapture log;
  EXPECT_TRUE(Settings::Load());
  EXPECT_EQ(Settings::GetInt("prefs.salt"), 5);
  EXPECT_EQ(Settings::GetString("prefs.pbkdf2_salt"), "4772656e616469657253616c74");
  EXPECT_TRUE(log.Contains("settings.json: key 'prefs.pbkdf2_salt' must be a string"));
  EXPECT_TRUE(log.Contains("settings.json: unknown key 'no.such' ignored"));

  data.Write("settings.json", "{ broken");
  log.Clear();
  EXPECT_TRUE(Settings::Load());
  EXPECT_TRUE(log.Contains("malformed JSON"));
  EXPECT_EQ(Settings::GetInt("prefs.salt"), 1877364931);
  Paths::SetDataDir(previous);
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
