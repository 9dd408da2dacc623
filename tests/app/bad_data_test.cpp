// Damaged and hand-edited files: every one is refused with an error naming the file and the
// field, and none aborts the program. The files live in tests/data/bad/<kind>/ (small on
// purpose: they also seed the loaders' fuzzing); each kind is read the way the game reads it.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/render/sprites.h"
#include "platform/ui/input.h"
#include "play/attacks.h"
#include "play/score_number.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
const fs::path kCorpus = fs::path(GRENADIER_TEST_DIR) / "data" / "bad";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of the shipped assets and an empty data folder for one test, so bad files can be put
// where the game looks for them.
class BadData : public ::testing::Test {
 protected:
  BadData() : m_assets(Paths::AssetDir()), m_dataDir(Paths::DataDir()) {
    fs::copy(m_assets, m_copy.path() / "assets", fs::copy_options::recursive);
    Paths::SetAssetDir(assets());
    Paths::SetDataDir(m_data.path());
    Assets::ClearCache();
  }
  ~BadData() override {
    Paths::SetAssetDir(m_assets);
    Paths::SetDataDir(m_dataDir);
    Assets::ClearCache();
    Settings::Load();
  }
  fs::path assets() const { return m_copy.path() / "assets"; }
  // Puts `text` at assets/relative (replacing the shipped file, if any).
  void Put(const std::string& relative, const std::string& text) const {
    std::ofstream(assets() / relative, std::ios::binary | std::ios::trunc) << text;
    Assets::ClearCache();
  }
  // What the game reports when it reads `text` as a file of `kind`.
  std::string ErrorOf(const std::string& kind, const std::string& name, const std::string& text);

  TempDir m_copy;
  TempDir m_data;
  fs::path m_assets;
  fs::path m_dataDir;
};

std::string BadData::ErrorOf(const std::string& kind, const std::string& name,
                             const std::string& text) {
  std::string error;
  if (kind == "level") {
    Put("levels/Level_1.json", text);
    if (Attacks::Load(1, error)) return "(loaded)";
    return error;
  }
  if (kind == "template") {
    Put("templates/Bad.json", text);
    if (Assets::TryLoadTemplate("Bad", error)) return "(loaded)";
    return error;
  }
  if (kind == "scene") {
    Put("scenes/Bad.json", text);
    if (Assets::LoadScene("Bad", error)) return "(loaded)";
    return error;
  }
  if (kind == "grenade") {
    // The grenade kinds of the game scene use this template.
    Put("templates/Grenade.json", text);
    if (Assets::LoadScene("Game", error)) return "(loaded)";
    return error;
  }
  if (kind == "sprites") {
    SpriteLibrary sprites;
    LogCapture quiet;
    if (sprites.LoadFromText(text, name)) return "(loaded)";
    return sprites.LastError();
  }
  if (kind == "settings") {
    Put("settings.json", text);
    LogCapture quiet;
    if (Settings::Load()) return "(loaded)";
    // And the game does not start on it.
    GameSession session;
    SessionConfig config;
    config.headless = true;
    config.dataDir = m_data.path();
    config.startScene = -1;
    std::string startError;
    EXPECT_FALSE(session.Start(config, startError)) << name;
    EXPECT_EQ(startError, Settings::LoadError()) << name;
    const std::string loadError = Settings::LoadError();
    Put("settings.json", ReadText(m_assets / "settings.json"));
    return loadError;
  }
  if (kind == "settings-override") {
    std::ofstream(m_data.path() / "settings.json", std::ios::trunc) << text;
    LogCapture log;
    EXPECT_TRUE(Settings::Load()) << name;
    // Whatever the override says, saved entries stay readable.
    EXPECT_EQ(Settings::GetInt("prefs.salt"), 1877364931) << name;
    EXPECT_EQ(Settings::GetString("prefs.pbkdf2_salt"), "4772656e616469657253616c74") << name;
    fs::remove(m_data.path() / "settings.json");
    return log.Lines().empty() ? "(no error)" : log.Lines().front();
  }
  if (kind == "input") {
    std::vector<InputEvent> events;
    if (ParseInputScript(text, name, events, error)) return "(loaded)";
    return error;
  }
  return "(unknown kind " + kind + ")";
}
}  // namespace

TEST_F(BadData, EveryDamagedFileIsRefusedWithItsFileAndField) {
  struct Case {
    const char* file;  // under tests/data/bad/
    const char* error;
  };
  const Case cases[] = {
      // Numbers a double or a float cannot hold.
      {"level/number-overflow.json",
       "levels/Level_1.json: malformed JSON: number overflow parsing '1e400'"},
      {"level/player-beyond-float.json",
       "levels/Level_1.json: /playerPosition/0: number out of range: 1e+39 does not fit a float"},
      {"level/door-end-beyond-float.json",
       "Level_1.json#/topographic: /children/0/overrides/0/PosEnd/0: number out of range"},
      {"template/number-overflow.json",
       "templates/Bad.json: malformed JSON: number overflow parsing '1e400'"},
      {"template/offset-beyond-float.json",
       "templates/Bad.json: /components/0/offset/1: number out of range"},
      {"sprites/number-overflow.json",
       "SPRITES: number-overflow.json: number overflow parsing '1e400'"},
      {"sprites/size-beyond-float.json", "/dot/size/0: number out of range"},
      {"sprites/empty.json", "SPRITES: empty.json: /: holds no sprites"},
      {"settings/number-overflow.json", "malformed JSON: number overflow parsing '1e400'"},
      {"settings-override/number-overflow.json",
       "settings.json: malformed JSON: number overflow parsing '1e400'; using the defaults"},
      {"input/time-1e300.txt", "time-1e300.txt:2: time 1e300 is past the longest replay, 3600 s"},
      {"input/position-beyond-float.txt",
       "position-beyond-float.txt:1: down needs a position: x y in reference pixels (within "
       "-100000 to 100000)"},
      // Positions and sizes beyond any level.
      {"level/position-beyond-level.json",
       "Level_1.json#/topographic: /children/0/position: position out of range (each value must "
       "lie within "
       "-500 to 500 world units)"},
      {"level/box-beyond-level.json",
       "Level_1.json#/topographic: /children/0/components/0/size: size out of range (each value "
       "must lie within "
       "-1000 to 1000 world units)"},
      {"template/scale-huge.json",
       "templates/Bad.json: /scale: scale out of range (each value must lie within -100 to 100)"},
      {"level/children-nested-deep.json", "objects nest more than 64 deep"},
      // Counts a level can use.
      {"level/grenade-count-huge.json", "/GrenadeCount: expected a whole number from 0 to 99"},
      {"level/enemy-count-huge.json", "/EliminateCount: expected a whole number from 0 to 99"},
      // Names, not paths.
      {"level/template-name-is-a-path.json",
       "Level_1.json#/topographic: /children/0/template: template '../settings' did not load: "
       "ASSETS: "
       "'../settings' is not a template name"},
      {"template/template-name-is-a-path.json", "'../levels/Level_1' is not a template name"},
      // Values that load but cannot work.
      {"grenade/empty.json",
       "/_grenadeFrefabs/0/_grenade: template 'Grenade' has no GrenadeScripts on its root"},
      {"level/terrain-two-points.json",
       "Level_1.json#/topographic: /children/0/components/0/points: expected at least 3 points, "
       "got 2"},
      {"level/attack-length-above-one.json",
       "/attacks/0/force: expected a number from 0 to 1 (the throw length)"},
      {"level/attack-negative-delay.json",
       "/attacks/0/delay: expected a number from 0 to 180 (seconds)"},
      {"level/attack-angle-huge.json",
       "/attacks/0/angel: expected a number from -3600 to 3600 (degrees)"},
      // The save format's constants.
      {"settings/salt-is-a-string.json",
       "settings.json: key 'prefs.salt' must be a 32-bit integer, not \"1877364931\""},
      {"settings/salt-is-a-float.json",
       "key 'prefs.salt' must be a 32-bit integer, not 1877364931.5"},
      {"settings/pbkdf2-salt-too-short.json",
       "key 'prefs.pbkdf2_salt' must be 13 bytes as 26 hex digits, not \"4772\""},
      {"settings-override/salt.json",
       "key 'prefs.salt' is a constant of the save format and cannot be overridden; ignored"},
      {"settings-override/salt-is-a-float.json",
       "key 'prefs.salt' is a constant of the save format and cannot be overridden"},
      {"settings-override/pbkdf2-salt.json",
       "key 'prefs.pbkdf2_salt' is a constant of the save format and cannot be overridden"},
      // A NUL in a key: the message shows the key whole, escaped, not cut where a C string ends.
      {"level/key-with-nul.json",
       "Level_1.json#/topographic: /children/0/components/0/si\\u0000ze: unknown field "
       "'si\\u0000ze'"},
      {"template/key-with-nul.json", "templates/Bad.json: /ta\\u0000g: unknown key 'ta\\u0000g'"},
      {"scene/key-with-nul.json",
       "scenes/Bad.json: /objects/0/components/0/off\\u0000set: unknown field 'off\\u0000set'"},
      {"sprites/key-with-nul.json",
       "SPRITES: key-with-nul.json: /dot/si\\u0000ze: unknown field (a sprite takes"},
      {"settings-override/key-with-nul.json", "unknown key 'music\\u0000.volume' ignored"},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    const fs::path file = kCorpus / c.file;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    covered.insert(c.file);
    const std::string kind = fs::path(c.file).parent_path().string();
    const std::string error = ErrorOf(kind, file.filename().string(), ReadText(file));
    EXPECT_NE(error.find(c.error), std::string::npos)
        << c.file << "\n  expected: " << c.error << "\n  got:      " << error;
    // Printed with %s or shown on a screen, the whole error must come through.
    EXPECT_EQ(error, Debug::Printable(error)) << c.file;
  }
  // A file added to the corpus without an expected error would be checked by nobody.
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), kCorpus).generic_string();
    EXPECT_TRUE(covered.count(relative)) << relative << " has no expected error in this table";
  }
}

TEST_F(BadData, ChildrenTenThousandDeepAreRefusedWithoutRecursingThatDeep) {
  // The nesting that overflowed the stack; too big for the corpus, so it is made here.
  const int depth = 10000;
  std::string level = R"({"GrenadeCount": 3, "EliminateCount": 1, "topographic": )";
  for (int i = 0; i < depth; ++i)
    level += R"({"children": [)";
  level += "{}";
  for (int i = 0; i < depth; ++i)
    level += "]}";
  level += "}";
  EXPECT_NE(ErrorOf("level", "deep", level).find("objects nest more than 64 deep"),
            std::string::npos);
  // Inline templates each start a new tree; their nesting is bounded too.
  std::string inlined = R"({"components": [{"type": "MonoUtils", "points": )";
  std::string close = "}]}";
  for (int i = 0; i < depth / 10; ++i) {
    inlined += R"({"components": [{"type": "MonoUtils", "points": )";
    close += "}]}";
  }
  inlined += "null" + close;
  EXPECT_NE(ErrorOf("template", "inline", inlined).find("templates nest more than 256 deep"),
            std::string::npos);
}

// A level is parsed once while its file stays as it is; every change to the file is seen, and a
// broken file reports its error at every load, never a stale copy.
TEST_F(BadData, LevelIsReadAgainOnlyWhenItsFileChanges) {
  const fs::path file = assets() / "levels" / "Level_1.json";
  const std::string shipped = ReadText(file);
  auto write = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  };
  std::string error;
  const auto first = Attacks::Load(1, error);
  const auto again = Attacks::Load(1, error);
  ASSERT_TRUE(first && again) << error;
  EXPECT_EQ(first->topographic, again->topographic) << "the layout was built again";

  // The same size, one digit changed, an older modification time: still a different file.
  std::string edited = shipped;
  const size_t count = edited.find("\"GrenadeCount\": 3");
  ASSERT_NE(count, std::string::npos);
  edited[count + 16] = '4';
  const auto stamp = fs::last_write_time(file);
  write(edited);
  fs::last_write_time(file, stamp - std::chrono::seconds(5));
  const auto changed = Attacks::Load(1, error);
  ASSERT_TRUE(changed) << error;
  EXPECT_EQ(changed->GrenadeCount, 4);

  const std::string broken = ReadText(kCorpus / "level" / "grenade-count-huge.json");
  write(broken);
  for (int load = 0; load < 2; ++load) {
    error.clear();
    EXPECT_FALSE(Attacks::Load(1, error)) << "load " << load;
    EXPECT_NE(error.find("/GrenadeCount: expected a whole number from 0 to 99"), std::string::npos)
        << error;
  }
  write(shipped);
  const auto restored = Attacks::Load(1, error);
  ASSERT_TRUE(restored) << error;
  EXPECT_EQ(restored->GrenadeCount, first->GrenadeCount);

  // A cleared template cache takes the parsed levels' layouts with it (the sanitizer build sees
  // a layout used after it was freed).
  const std::string layout = restored->topographic->root().name;
  Assets::ClearCache();
  const auto reloaded = Attacks::Load(1, error);
  ASSERT_TRUE(reloaded && reloaded->topographic) << error;
  EXPECT_EQ(reloaded->topographic->root().name, layout);
}

// The counters a damaged level or save can push to their ends stay in range.
TEST_F(BadData, ScoreAndAttemptCountersSaturateInsteadOfWrapping) {
  GameHarness game;
  CPlayerPrefs::SetInt("num_attempt_level_4", INT_MAX);
  Tossa::Utils::IncreaseNumAttempts(4);
  EXPECT_EQ(Tossa::Utils::GetNumAttempts(4), INT_MAX);

  ScoreNumber* score = GameObject::Create("Score")->AddComponent<ScoreNumber>();
  game.Frame();
  score->AddScore(INT_MAX);
  score->AddScore(1000);
  EXPECT_EQ(score->total(), ScoreNumber::kMaxScore);
  score->AddScore(-1000);
  EXPECT_EQ(score->total(), ScoreNumber::kMaxScore - 1000);
}
