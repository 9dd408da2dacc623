/*
 * Takes a player's level from text to disk and back: a shipped level is encoded as a share code,
 * decoded, imported, loaded, listed and exported again, and the bytes must match at the end. The
 * refusal tests send damaged codes, non-levels and an oversized level down the same path, then
 * check the error text and that the list of saved levels stays empty. The last test ties best
 * stars to a level file's content. Several tests count or number the files in the player level
 * folder, so they need it to be empty when the fixture's harness has started.
 */
#include "level/player_levels.h"

#include <gtest/gtest.h>

#include <zlib.h>
#include <cstdio>
#include <fstream>

#include "level/level_share.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/data/crypto.h"
#include "support/harness.h"

namespace {
std::string ShippedLevel(int n) {
  return *Files::Read(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(n) + ".json"));
}

// A share envelope around any bytes, checksum right, so what is inside is what gets tested
// (also bytes larger than the game would ever encode).
std::string Wrap(const std::string& level) {
  // The size goes in as the buffer's capacity, the worst case for this input, and comes back from
  // compress2 as the packed length. Without the resize below, the unused tail would be encoded
  // too.
  uLongf size = compressBound(static_cast<uLong>(level.size()));
  Crypto::Bytes packed(size);
  compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(level.data()),
            static_cast<uLong>(level.size()), 9);
  packed.resize(size);
  // Eight hex digits and the terminating zero. The %08lx pads a small checksum with zeros, so the
  // field keeps its width.
  char crc[9];
  std::snprintf(
      crc, sizeof crc, "%08lx",
      crc32(0L, reinterpret_cast<const Bytef*>(level.data()), static_cast<uInt>(level.size())));
  return "GRN1:" + Crypto::Base64Encode(packed) + ":" + crc;
}

class PlayerLevelsTest : public ::testing::Test {
 protected:
  GameHarness game{{.scene = 0}};
};
}  // namespace

TEST_F(PlayerLevelsTest, ALevelCodeCarriesTheFileExactlyAndImportsIntoAFreshDataFolder) {
  for (int n : {1, 22, 50}) {
    SCOPED_TRACE(n);
    const std::string file = ShippedLevel(n);
    const std::string code = LevelShare::Encode(file);
    EXPECT_EQ(code.rfind("GRN1:", 0), 0u);
    EXPECT_LT(code.size(), file.size());  // short enough to paste
    std::string error;
    // Messengers break long texts into lines.
    std::string wrapped = code;
    // The step is 60 characters plus the newline just inserted: breaks land at 60, 121, 182, so
    // every full line holds 60 characters of the code.
    for (size_t i = 60; i < wrapped.size(); i += 61)
      wrapped.insert(i, "\n");
    const auto back = LevelShare::Decode(" " + wrapped + "\n", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, file);

    const auto saved = PlayerLevels::Import(code, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(*Files::Read(*saved), file);
    EXPECT_TRUE(PlayerLevels::Load(*saved, error)) << error;
    // Exporting the saved file gives the very same code, so a level can be passed on repeatedly
    // without its code changing.
    EXPECT_EQ(PlayerLevels::Export(*saved, error), code);
  }
  const auto list = PlayerLevels::List();
  ASSERT_EQ(list.size(), 3u);
  for (size_t i = 0; i < list.size(); ++i) {
    // Numbers come from the order of saving, not from the shipped level: 1, 22 and 50 become 1, 2
    // and 3.
    EXPECT_EQ(list[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(list[i].error, "");
  }
}

TEST_F(PlayerLevelsTest, ABadCodeIsRefusedWithWhatIsWrongAndSavesNothing) {
  const std::string good = LevelShare::Encode(ShippedLevel(1));
  // One character in the middle of the packed data becomes another Base64 letter. Length and
  // alphabet stay valid, so the damage shows only once the content is checked.
  std::string flipped = good;
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  // A zip bomb: a megabyte of spaces packs into about a kilobyte.
  std::string bomb(1 << 20, ' ');
  struct Case {
    std::string text;
    const char* error;
  };
  // Cutting 3 characters leaves 5 of the 8 checksum digits, which counts as incomplete. The first
  // 40 characters joined to the last 9, a colon and the whole checksum, keep the envelope's shape,
  // so the lost middle counts as damage. The overlong text has no GRN1 prefix either, yet must
  // report its length, so that check has to come before the one for the prefix.
  for (const Case& c : {
           Case{"", "share.error.not_a_code"},
           Case{"hello", "share.error.not_a_code"},
           Case{"GRN2:AAAA:00000000", "share.error.newer_version"},
           Case{"GRN1:", "share.error.incomplete"},
           Case{good.substr(0, good.size() - 3), "share.error.incomplete"},
           Case{good.substr(0, 40) + good.substr(good.size() - 9), "share.error.damaged"},
           Case{flipped, "share.error.damaged"},
           Case{"GRN1:!!!!:00000000", "share.error.damaged"},
           Case{Wrap(bomb), "share.error.damaged"},
           Case{std::string(LevelShare::kMaxTextBytes + 1, 'G'), "share.error.too_long"},
       }) {
    // Keeps the overlong and packed texts out of a failure message; an empty text gives an empty
    // trace.
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string error;
    EXPECT_FALSE(PlayerLevels::Import(c.text, error));
    EXPECT_EQ(error, c.error);
  }
  // A sound envelope around something that is not a level: the level's own load error.
  std::string error;
  EXPECT_FALSE(PlayerLevels::Import(Wrap(R"({"GrenadeCount": 1000})"), error));
  EXPECT_NE(error.find("GrenadeCount"), std::string::npos) << error;
  EXPECT_FALSE(PlayerLevels::Import(Wrap("[1, 2]"), error));
  EXPECT_TRUE(PlayerLevels::List().empty());
}

TEST_F(PlayerLevelsTest, ABrokenFileIsListedWithItsErrorKeptAsItIsAndNeverOverwritten) {
  // Nothing has been saved yet in this test, and an ofstream does not create missing folders.
  std::filesystem::create_directories(PlayerLevels::Dir());
  const auto broken = PlayerLevels::Dir() / "My_Level_1.json";
  std::ofstream(broken) << R"({"GrenadeCount": 3, "topographic": )";  // cut short by a hand edit
  std::ofstream(PlayerLevels::Dir() / "notes.txt") << "not a level";
  std::string error;
  const auto saved = PlayerLevels::Save(ShippedLevel(2), error);
  ASSERT_TRUE(saved) << error;
  // The broken file still holds number 1, so the new level takes 2 instead of replacing it.
  EXPECT_EQ(saved->filename(), "My_Level_2.json");
  const auto list = PlayerLevels::List();
  // Two entries from three files: notes.txt is left out, while the broken level stays in with its
  // error.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].error, "");
  EXPECT_EQ(list[1].error, "");
  EXPECT_EQ(*Files::Read(broken), R"({"GrenadeCount": 3, "topographic": )");
}

TEST_F(PlayerLevelsTest, ALevelTooLargeToLoadIsNeverSaved) {
  // A valid level, within the object count, padded past the size a level file may have.
  std::string level = ShippedLevel(1);
  const std::string block =
      R"({"name": "Ledge )" + std::string(200, 'x') +
      R"(", "position": [6, -2], "components": [{"type": "TerrainBlock", "size": [4, 0.6], "look": "rock"}]},)";
  // The padding goes in right after the first children bracket. Each block ends in a comma, so the
  // child that was first there must follow for the JSON to stay valid.
  const std::string at = "\"children\": [";
  std::string padding;
  while (padding.size() <= PlayerLevels::kMaxFileBytes)
    padding += "\n  " + block;
  level.insert(level.find(at) + at.size(), padding);
  std::string error;
  // Parsing succeeds, which leaves the size as the reason for Save to refuse.
  ASSERT_TRUE(PlayerLevels::Parse("big", level, error)) << error;
  EXPECT_FALSE(PlayerLevels::Save(level, error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_TRUE(PlayerLevels::List().empty());
}

TEST_F(PlayerLevelsTest, BestStarsAreKeptPerLevelAndStartAgainWhenItsFileChanges) {
  std::string error;
  const auto first = PlayerLevels::Save(ShippedLevel(1), error);
  const auto second = PlayerLevels::Save(ShippedLevel(2), error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_EQ(PlayerLevels::BestStars(*first), 0);
  PlayerLevels::RecordStars(*first, 2);
  PlayerLevels::RecordStars(*first, 1);  // a worse win keeps the best
  EXPECT_EQ(PlayerLevels::BestStars(*first), 2);
  EXPECT_EQ(PlayerLevels::BestStars(*second), 0);
  PlayerLevels::RecordStars(*first, 9);  // out of range: at most three
  EXPECT_EQ(PlayerLevels::BestStars(*first), 3);

  // Edited by hand, it is another level: its stars are not the old one's.
  std::ofstream(*first, std::ios::app) << "\n";
  // The added newline leaves the JSON's meaning alone but changes the bytes, and that is enough to
  // drop the stars although the path is the same.
  EXPECT_EQ(PlayerLevels::BestStars(*first), 0);
  EXPECT_EQ(PlayerLevels::BestStars(PlayerLevels::Dir() / "My_Level_99.json"), 0);
}
