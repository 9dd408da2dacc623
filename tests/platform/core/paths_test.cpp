/*
 * Builds a scratch tree and checks which folder Paths::FindAssetDir picks. An explicit folder
 * comes first, then the one from the environment, then the candidates in order. A candidate
 * without the marker file is passed over, but a named folder without it ends the search with an
 * error. The second test feeds in the lookup of the running process, with and without the
 * environment variable.
 */
#include "platform/core/paths.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
// A tree with an installed layout (bin/ beside share/grenadier/assets), a folder unpacked beside
// the program, a source tree, a user's own folder and one without the marker file.
struct Trees {
  TempDir root;
  Trees() {
    for (const char* dir :
         {"prefix/share/grenadier/assets", "portable/assets", "source/assets", "mine"})
      root.Write(std::string(dir) + "/" + Paths::kAssetMarker, "{}");
    root.Write("empty/levels/Level_1.json", "{}");
    // The installed candidate is spelt prefix/bin/../share, and on POSIX such a path resolves only
    // if bin exists.
    fs::create_directories(root.path() / "prefix/bin");
    fs::create_directories(root.path() / "portable");
  }
  fs::path At(const std::string& relative) const { return root.path() / relative; }
};
}  // namespace

TEST(AssetLookup, FirstQualifyingFolderWinsAndANamedOneIsNeverPassedOver) {
  const Trees t;
  const fs::path installed = t.At("prefix/bin") / "../share/grenadier/assets";
  struct Case {
    const char* what;
    // The first stands for --assets and the second for GRENADIER_ASSETS. Empty means that none was
    // given.
    std::optional<fs::path> explicitDir, environmentDir;
    std::vector<fs::path> candidates;
    std::optional<fs::path> expected;  // nullopt: an error
    // Must be set wherever expected is nullopt, because the check passes it to find, which cannot
    // take null.
    const char* errorNames = nullptr;
  };
  const Case cases[] = {
      {"installed before the source tree",
       {},
       {},
       {installed, t.At("source/assets")},
       t.At("prefix/share/grenadier/assets")},
      {"beside the program when not installed",
       {},
       {},
       {t.At("portable") / "../share/grenadier/assets", t.At("portable/assets"),
        t.At("source/assets")},
       t.At("portable/assets")},
      {"the source tree for a build folder",
       {},
       {},
       {t.At("build/../share/grenadier/assets"), t.At("source/assets")},
       t.At("source/assets")},
      {"--assets beats the environment and the install",
       t.At("mine"),
       t.At("source/assets"),
       {installed},
       t.At("mine")},
      {"the environment beats the install", {}, t.At("mine"), {installed}, t.At("mine")},
      {"a named folder without assets is an error, not a fall-back",
       t.At("empty"),
       {},
       {installed},
       std::nullopt,
       "--assets names"},
      {"so is a wrong environment variable",
       {},
       t.At("nowhere"),
       {installed},
       std::nullopt,
       "GRENADIER_ASSETS names"},
      {"nothing found names every place tried",
       {},
       {},
       {t.At("empty"), t.At("nowhere")},
       std::nullopt,
       "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const std::optional<fs::path> found =
        Paths::FindAssetDir({c.explicitDir, c.environmentDir, c.candidates}, error);
    if (c.expected) {
      ASSERT_TRUE(found) << error;
      // The folder found may still contain "..", so both sides are made canonical before they are
      // compared.
      EXPECT_EQ(fs::canonical(*found), fs::canonical(*c.expected));
    } else {
      EXPECT_FALSE(found);
      EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
    }
  }
}

TEST(AssetLookup, ThisProcessFindsTheSourceTreesAssetsAndHonoursTheEnvironment) {
  // The tests run from the build folder, which has no installed assets beside it.
  std::string error;
  const std::optional<fs::path> found = Paths::FindAssetDir(Paths::ProcessAssetLookup(), error);
  ASSERT_TRUE(found) << error;
  EXPECT_TRUE(fs::exists(*found / "sprites.json"));
  const Trees t;
  // The final 1 replaces a value that is already set.
  setenv("GRENADIER_ASSETS", t.At("mine").c_str(), 1);
  const std::optional<fs::path> mine = Paths::FindAssetDir(Paths::ProcessAssetLookup(), error);
  // Cleared before the assertions, so a failure cannot leave the variable set for later tests.
  unsetenv("GRENADIER_ASSETS");
  ASSERT_TRUE(mine) << error;
  EXPECT_EQ(fs::canonical(*mine), fs::canonical(t.At("mine")));
}
