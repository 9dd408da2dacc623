/*
 * Holds two constants in code against the shipped assets: scene names and order against
 * scenes.json, and the level count against Attacks.
 */
#include "state/scenes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/paths.h"
#include "play/attacks.h"

// The scene table and the level count are written once in code; the assets must agree with it.
TEST(SceneTable, MatchesTheScenesTheLoaderReadsAndTheLevelsTheGameShips) {
  std::ifstream in(Paths::AssetDir() / "scenes.json");
  ASSERT_TRUE(in) << "no scenes.json in " << Paths::AssetDir();
  const nlohmann::json scenes = nlohmann::json::parse(in)["scenes"];
  // The sizes must agree first, since the loop indexes kSceneNames by the file's length.
  ASSERT_EQ(scenes.size(), std::size(kSceneNames));
  for (size_t i = 0; i < scenes.size(); ++i)
    EXPECT_EQ(scenes[i], kSceneNames[i]) << i;
  EXPECT_STREQ(kSceneNames[kStartScene], "Start");
  EXPECT_STREQ(kSceneNames[kMenuScene], "Menu");
  EXPECT_STREQ(kSceneNames[kGameScene], "Game");
  EXPECT_STREQ(kSceneNames[kShopScene], "Shop");

  for (int level = 1; level <= kShippedLevels; ++level)
    EXPECT_TRUE(Attacks::Exists(level)) << level;
  // A level added without raising kShippedLevels fails here.
  EXPECT_FALSE(Attacks::Exists(kShippedLevels + 1));
}
