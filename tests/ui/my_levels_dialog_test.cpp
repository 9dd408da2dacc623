// The map's My levels window: the saved levels with their stars, a broken file listed and left
// alone, an empty folder's hint, copying a level's code and pasting one (good and bad), playing
// a level, and a long list that scrolls.

#include "ui/my_levels_dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/level_editor.h"
#include "level/level_share.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/render/render_device.h"
#include "platform/render/screen.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ui.h"
#include "state/scenes.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
std::string ShippedLevel(int n) {
  return *Files::Read(Paths::AssetDir() / "levels" / ("Level_" + std::to_string(n) + ".json"));
}

// A hand edit gone wrong: the file stops half-way.
constexpr const char* kBroken = R"({"GrenadeCount": 3, "topographic": )";

class MyLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override { game = std::make_unique<GameHarness>(); }
  void TearDown() override {
    PlayerPlay::End();
    Clipboard::SetText("");
  }
  // Another install: a new data folder (the clipboard stays, as a phone's does).
  void Reinstall() {
    window = nullptr;
    game.reset();
    game = std::make_unique<GameHarness>();
  }
  fs::path Save(int n, const std::string& text) {
    fs::create_directories(PlayerLevels::Dir());
    const fs::path path = PlayerLevels::Dir() / ("My_Level_" + std::to_string(n) + ".json");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The map as a player reaches it, then its MY LEVELS button tapped.
  void OpenWindow() {
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(kMenuScene, error)) << error;
    game->Seconds(0.5);
    GameObject* button = GameObject::Find("MyLevels");
    ASSERT_NE(button, nullptr);
    Tap(button->GetComponent<RectTransform>());
    game->Seconds(0.6);
    window = MyLevelsDialog::instance;
    ASSERT_NE(window, nullptr);
  }
  void Tap(const RectTransform* rt) {
    ASSERT_NE(rt, nullptr);
    const Vector2 at = rt->ScreenRect().center();
    game->Press(at.x, at.y);
    game->Release(at.x, at.y);
  }
  void Tap(const Component* c) { Tap(c->GetComponent<RectTransform>()); }
  void Tap(const char* path) {
    Transform* t = window->transform()->Find(path);
    ASSERT_NE(t, nullptr) << path;
    Tap(t->gameObject()->GetComponent<RectTransform>());
  }
  void Paste(const std::string& text) {
    Clipboard::SetText(text);
    Tap("Window/Paste");
    game->Frame();
  }
  MyLevelRow* Row(size_t i) { return window->listed().at(i).row.get(); }

  std::unique_ptr<GameHarness> game;
  MyLevelsDialog* window = nullptr;
};
}  // namespace

TEST_F(MyLevelsTest, SavedLevelsAreListedWithTheirStarsAndABrokenFileWithANoteLeftAsItIs) {
  const fs::path first = Save(1, ShippedLevel(1));
  const fs::path broken = Save(2, kBroken);
  Save(3, ShippedLevel(2));
  PlayerLevels::RecordStars(first, 2);
  LogCapture log;
  OpenWindow();

  struct Expected {
    int number, stars;
    bool broken;
  };
  const Expected expected[] = {{1, 2, false}, {2, 0, true}, {3, 0, false}};
  ASSERT_EQ(window->listed().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& l = window->listed()[i];
    const MyLevelRow* row = Row(i);
    EXPECT_EQ(l.number, expected[i].number);
    EXPECT_EQ(l.broken, expected[i].broken);
    EXPECT_EQ(row->label->text, Localization::Format("mylevels.level", expected[i].number));
    EXPECT_EQ(row->stars->activeSelf(), !expected[i].broken);
    EXPECT_EQ(row->error->gameObject()->activeSelf(), expected[i].broken);
    EXPECT_EQ(row->play->gameObject()->activeSelf(), !expected[i].broken);
    EXPECT_EQ(row->copy->gameObject()->activeSelf(), !expected[i].broken);
    for (size_t s = 0; s < 3; ++s)
      EXPECT_EQ(row->starImages[s]->sprite,
                static_cast<int>(s) < expected[i].stars ? row->starOn : row->starOff);
  }
  EXPECT_EQ(Row(1)->error->text, Localization::Get("mylevels.broken"));
  // The player reads a short note; the whole error, to put the file right, is in the log.
  const std::string why = PlayerLevels::List()[1].error;
  ASSERT_FALSE(why.empty());
  EXPECT_TRUE(log.Contains("My_Level_2.json")) << "the log names the broken file";
  EXPECT_TRUE(log.Contains(why)) << "and says what is wrong with it";

  // The window holds the pointer: a tap where the map's PLAY button is does nothing.
  Tap(GameObject::Find("Play")->GetComponent<RectTransform>());
  game->Seconds(1.0);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kMenuScene);
  EXPECT_NE(MyLevelsDialog::instance, nullptr);
  // The back key closes it, and asks nothing else.
  game->Key(KeyCode::Escape);
  game->Seconds(0.8);
  EXPECT_EQ(MyLevelsDialog::instance, nullptr);
  EXPECT_FALSE(DialogController::instance->IsDialogShowing());

  EXPECT_EQ(*Files::Read(broken), kBroken) << "a broken file is never rewritten";
  EXPECT_EQ(PlayerLevels::List().size(), 3u);
}

TEST_F(MyLevelsTest, AnEmptyListSaysHowToMakeALevel) {
  OpenWindow();
  EXPECT_TRUE(window->listed().empty());
  ASSERT_NE(window->empty.get(), nullptr);
  EXPECT_TRUE(window->empty->activeInHierarchy());
  EXPECT_EQ(window->empty->GetComponent<Text>()->text, Localization::Get("mylevels.empty"));
}

TEST_F(MyLevelsTest, ACopiedCodePastedIntoAnotherInstallBringsTheSameLevel) {
  const std::string file = ShippedLevel(3);
  Save(1, file);
  OpenWindow();
  Tap(Row(0)->copy.get());
  std::string error;
  const std::string code = PlayerLevels::Export(window->listed()[0].path, error);
  ASSERT_FALSE(code.empty()) << error;
  EXPECT_EQ(Clipboard::GetText(), code);
  EXPECT_EQ(window->statusText(), Localization::Format("mylevels.copied_code", 1));

  Reinstall();
  Save(1, ShippedLevel(1));  // the friend has a level of their own already
  OpenWindow();
  Tap("Window/Paste");
  game->Frame();
  ASSERT_EQ(window->listed().size(), 2u);
  const auto& added = window->listed()[1];
  EXPECT_EQ(added.number, 2);
  EXPECT_FALSE(added.broken);
  EXPECT_EQ(*Files::Read(added.path), file) << "the pasted level is the copied file, byte for byte";
  EXPECT_EQ(window->statusText(), Localization::Format("mylevels.imported", 2));
  // The new level stands out from the friend's own.
  EXPECT_TRUE(added.row->back->color == added.row->newColor);
  EXPECT_FALSE(Row(0)->back->color == Row(0)->newColor);
  // Pasting the same code again adds it again, under a new number: nothing is overwritten.
  Tap("Window/Paste");
  game->Frame();
  EXPECT_EQ(PlayerLevels::List().size(), 3u);
  EXPECT_EQ(*Files::Read(PlayerLevels::Dir() / "My_Level_1.json"), ShippedLevel(1));
}

TEST_F(MyLevelsTest, ABadCodeSaysWhatIsWrongAndSavesNothing) {
  const std::string good = LevelShare::Encode(ShippedLevel(1));
  struct Case {
    std::string clipboard;
    const char* shows;
  };
  const Case cases[] = {
      {"", "mylevels.clipboard_empty"},
      {"  \n", "mylevels.clipboard_empty"},
      {"see you at eight", "share.error.not_a_code"},
      {"GRN2:AAAA:00000000", "share.error.newer_version"},
      {good.substr(0, good.size() - 3), "share.error.incomplete"},
      {good.substr(0, 40) + good.substr(good.size() - 9), "share.error.damaged"},
      // A sound code around something that is not a playable level.
      {LevelShare::Encode(R"({"GrenadeCount": 1000})"), "mylevels.import_bad_level"},
  };
  LogCapture log;
  OpenWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard.substr(0, 40));
    Paste(c.clipboard);
    EXPECT_EQ(window->statusText(), Localization::Get(c.shows));
    EXPECT_TRUE(window->status->color == window->problemColor);
    EXPECT_TRUE(window->listed().empty());
  }
  EXPECT_TRUE(PlayerLevels::List().empty());
  EXPECT_TRUE(log.Contains("GrenadeCount")) << "the level's own error is in the log";
}

TEST_F(MyLevelsTest, PlayOpensTheLevelInTheGameSceneOnce) {
  Save(1, ShippedLevel(1));
  const fs::path second = Save(2, ShippedLevel(2));
  OpenWindow();
  Tap(Row(1)->play.get());
  // A second tap while the level loads changes nothing.
  Tap(Row(0)->play.get());
  const PlayerPlay::Session* session = PlayerPlay::Current();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->path, second);
  EXPECT_EQ(session->returnScene, kMenuScene);
  EXPECT_FALSE(session->testPlay);
  EXPECT_TRUE(game->RunUntil([] { return SceneManager::GetActiveSceneIndex() == kGameScene; }, 5));
  EXPECT_EQ(PlayerPlay::Current()->path, second);
}

TEST_F(MyLevelsTest, EditOpensTheLevelInTheEditorToBeSavedBackOverItsFile) {
  const fs::path first = Save(1, ShippedLevel(1));
  Save(2, kBroken);
  OpenWindow();
  // A broken file offers nothing to open: the editor would only say it cannot read it.
  EXPECT_FALSE(Row(1)->edit->gameObject()->activeSelf());
  Tap(Row(0)->edit.get());
  Tap(Row(0)->play.get());  // a second tap while the editor loads changes nothing
  EXPECT_EQ(PlayerPlay::Current(), nullptr);
  ASSERT_TRUE(game->RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
  game->Seconds(0.2);  // the editor takes the request as it starts
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kEditorScene);
  EXPECT_EQ(fs::path(LevelEditor::instance->savedPath()), first);
  EXPECT_FALSE(LevelEditor::instance->layout().pieces.empty());
}

TEST_F(MyLevelsTest, ALongListScrollsToItsLastLevel) {
  for (int n = 1; n <= 12; ++n)
    Save(n, ShippedLevel(1));
  OpenWindow();
  ASSERT_EQ(window->listed().size(), 12u);
  const Rect list = window->scroll->GetComponent<RectTransform>()->ScreenRect();
  auto rowRect = [&](size_t i) { return Row(i)->GetComponent<RectTransform>()->ScreenRect(); };
  EXPECT_GE(rowRect(0).yMin(), list.yMin() - 0.5f) << "the list opens at its top";
  EXPECT_GT(rowRect(11).yMin(), list.yMax()) << "the last level starts out of view";
  // Drag up over the rows, twice: the list follows and stops at its end.
  for (int i = 0; i < 2; ++i) {
    game->Drag(list.center().x, list.yMax() - 20, list.center().x, list.yMin() + 20, 0.3);
    game->Seconds(1.0);
  }
  EXPECT_LE(rowRect(11).yMax(), list.yMax() + 0.5f) << "the last level scrolled into view";
  EXPECT_GE(rowRect(11).yMin(), list.yMin() - 0.5f);
}

// The journey of the README, through the program: a friend's code on the clipboard of a fresh
// install becomes its first level, byte for byte what the code carries.
TEST(MyLevelsJourney, APastedCodeBecomesTheFirstLevelOfAFreshInstall) {
  const fs::path docs = Paths::AssetDir().parent_path() / "docs" / "journeys";
  TempDir data;
  const std::string cmd = std::string(GRENADIER_BINARY) + " --headless --clipboard " +
                          (docs / "my-level-code.txt").string() + " --input " +
                          (docs / "import-level-code.txt").string() + " --data-dir " +
                          data.path().string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::string error;
  const auto level = LevelShare::Decode(*Files::Read(docs / "my-level-code.txt"), error);
  ASSERT_TRUE(level) << error;
  const auto saved = Files::Read(data.path() / "levels" / "My_Level_1.json");
  ASSERT_TRUE(saved) << "the pasted level was not saved";
  EXPECT_EQ(*saved, *level);
  EXPECT_FALSE(fs::exists(data.path() / "levels" / "My_Level_2.json")) << "pasted once";
}

// The level's whole life through the program and the window: built from nothing and proven in
// the editor's journey, checked from its folder, found in MY LEVELS when the game starts again,
// copied as a code, and pasted into a fresh install byte for byte. The code is the one the
// README's import journey pastes, so that journey shows this very level.
TEST_F(MyLevelsTest, TheEditorsLevelIsFoundAfterARestartCopiedAndPastedIntoAFreshInstall) {
  const fs::path docs = Paths::AssetDir().parent_path() / "docs" / "journeys";
  TempDir first;
  const auto run = [](const std::string& args) {
    const std::string cmd = std::string(GRENADIER_BINARY) + " " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run("--data-dir " + first.path().string() + " --edit-script " +
                (docs / "editor-test-play-save.txt").string()),
            0);
  const fs::path built = first.path() / "levels" / "My_Level_1.json";
  const auto file = Files::Read(built);
  ASSERT_TRUE(file) << "the editor's journey saved no level";
  EXPECT_EQ(run("--check-levels --levels-dir " + built.parent_path().string()), 0);

  // The game started again on that data folder: its level is listed and copied.
  fs::create_directories(PlayerLevels::Dir());
  fs::copy_file(built, PlayerLevels::Dir() / built.filename());
  OpenWindow();
  ASSERT_EQ(window->listed().size(), 1u);
  Tap(Row(0)->copy.get());
  const std::string code = Clipboard::GetText();
  EXPECT_EQ(code, LevelShare::Encode(*file));
  std::string readme = Files::Read(docs / "my-level-code.txt").value_or("");
  while (!readme.empty() && std::isspace(static_cast<unsigned char>(readme.back())))
    readme.pop_back();
  EXPECT_EQ(code, readme) << "docs/journeys/my-level-code.txt is not the editor journey's level";

  Reinstall();
  OpenWindow();
  Paste(code);
  ASSERT_EQ(window->listed().size(), 1u);
  EXPECT_EQ(Files::Read(PlayerLevels::Dir() / "My_Level_1.json").value_or(""), *file);
}

// With GRENADIER_MYLEVELS_SHOTS set to a folder: the window with a few levels (stars won, one
// broken file) at three screen shapes in two languages, for the README.
TEST_F(MyLevelsTest, PicturesOfTheWindowWhenAsked) {
  const char* dir = std::getenv("GRENADIER_MYLEVELS_SHOTS");
  if (!dir || !*dir) GTEST_SKIP() << "GRENADIER_MYLEVELS_SHOTS is not set";
  struct Shape {
    int width, height;
  };
  for (const char* language : {"en", "de"})
    for (const Shape shape : {Shape{1280, 720}, Shape{2400, 1080}, Shape{2048, 1536}}) {
      Reinstall();
      ASSERT_TRUE(Localization::UseForThisRun(language));
      Screen::SetResolution(shape.width, shape.height, true);
      const int stars[] = {3, 2, 0, -1, 1, 0};
      for (int n = 1; n <= 6; ++n) {
        const fs::path path = Save(n, stars[n - 1] < 0 ? kBroken : ShippedLevel(n));
        if (stars[n - 1] > 0) PlayerLevels::RecordStars(path, stars[n - 1]);
      }
      OpenWindow();
      Tap(Row(0)->copy.get());
      game->Seconds(4);  // the toast has come and gone
      game->AttachRenderDevice(shape.width, shape.height);
      const FrameImage frame = game->Snapshot();
      const std::string name = "my-levels-" + std::to_string(shape.width) + "x" +
                               std::to_string(shape.height) + "-" + language + ".png";
      EXPECT_TRUE(RenderDevice::SavePng(frame, fs::path(dir) / name));
    }
}
