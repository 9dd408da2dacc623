// The level editor: the file a layout becomes, and a level built from nothing by taps in the
// editor scene (reached from the map), saved and found again as a player level.

#include "editor/level_editor.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "app/level_run.h"
#include "level/main_controller.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"
#include "state/scenes.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/dialog.h"

namespace {
// World units to reference pixels: the camera shows 12 units of height on 720 pixels.
Vector2 Screen(float x, float y) {
  return {640 + x * 60, 360 - y * 60};
}

// The lines of the layout (the stored throws after it are lines of their own).
size_t LayoutLines(const std::string& text) {
  const std::string layout = text.substr(0, text.find("\"score\""));
  size_t n = 0;
  for (size_t at = layout.find("\n  {"); at != std::string::npos; at = layout.find("\n  {", at + 1))
    ++n;
  return n;
}

class EditorTest : public ::testing::Test {
 protected:
  void TapButton(const std::string& name) {
    GameObject* button = GameObject::Find(name);
    ASSERT_NE(button, nullptr) << name;
    const Vector2 at = button->GetComponent<RectTransform>()->ScreenPosition();
    game.Press(at.x, at.y);
    game.Frame();
    game.Release(at.x, at.y);
    game.Frame();
  }
  void TapField(float x, float y) {
    const Vector2 at = Screen(x, y);
    game.Press(at.x, at.y);
    game.Frame();
    game.Release(at.x, at.y);
    game.Frame();
  }
  void DragField(float x0, float y0, float x1, float y1) {
    const Vector2 a = Screen(x0, y0), b = Screen(x1, y1);
    game.Drag(a.x, a.y, b.x, b.y);
    game.Frame();
  }

  GameHarness game{{.scene = kMenuScene}};
};
}  // namespace

TEST(EditorLayoutTest, SnapsToTheHalfUnitGrid) {
  const struct {
    Vector2 in, out;
  } cases[] = {{{0.2f, -0.2f}, {0, 0}},
               {{0.3f, 0.74f}, {0.5f, 0.5f}},
               {{-3.76f, -4.3f}, {-4, -4.5f}},
               {{9.9f, 5.1f}, {10, 5}}};
  for (const auto& c : cases) {
    const Vector2 s = SnapToGrid(c.in);
    EXPECT_FLOAT_EQ(s.x, c.out.x) << c.in.x;
    EXPECT_FLOAT_EQ(s.y, c.out.y) << c.in.y;
  }
}

TEST(EditorLayoutTest, EveryKindOfPieceMakesALevelFileThatLoadsOneLinePerObjectAndReadsBack) {
  GameHarness game;
  EditorLayout layout;
  layout.grenades = 4;
  layout.thrower = {-7.5f, -4};
  const PieceKind kinds[] = {
      PieceKind::Grass,  PieceKind::Rock,     PieceKind::Wood,   PieceKind::Metal,
      PieceKind::Earth,  PieceKind::Enemy,    PieceKind::Bomb,   PieceKind::Crate,
      PieceKind::Drum,   PieceKind::ArrowBox, PieceKind::Wheel,  PieceKind::Plank,
      PieceKind::Stock,  PieceKind::Fan,      PieceKind::Door,   PieceKind::Lever,
      PieceKind::Charge, PieceKind::Platform, PieceKind::Sensor, PieceKind::Lever};
  float x = -9;
  for (PieceKind kind : kinds)
    layout.pieces.push_back({kind, {x += 0.9f, -3.5f}, kind == PieceKind::ArrowBox ? -90.f : 0});
  layout.pieces.push_back({PieceKind::Enemy, {-0.5f, 2}});
  layout.pieces[0].size = {7, 1};
  layout.solution = {{30, 0.7312f, 1.25f}};
  const std::string text = LevelFileText(layout);
  std::string error;
  const auto level = PlayerLevels::Parse("editor", text, error);
  ASSERT_TRUE(level) << error << "\n" << text;
  EXPECT_EQ(level->GrenadeCount, 4);
  EXPECT_EQ(level->EliminateCount, 2);
  EXPECT_FLOAT_EQ(level->playerPosition.x, -7.5f);
  ASSERT_EQ(level->attacks.size(), 1u);
  EXPECT_EQ(level->attacks[0].force, 0.7312f) << "the winning length exactly";
  // A charge brings its blast, the one object more.
  EXPECT_EQ(level->topographic->root().children.size(), layout.pieces.size() + 1);
  EXPECT_EQ(LayoutLines(text), layout.pieces.size() + 1);
  // Each lever works the door or charge nearest to it.
  EXPECT_NE(text.find(R"("LeverScripts", "Door": "Door 15")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("LeverScripts", "Charge": "Charge 17")"), std::string::npos) << text;

  const auto back = LayoutFromLevelFile(text, error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->pieces.size(), layout.pieces.size());
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    EXPECT_EQ(back->pieces[i].kind, layout.pieces[i].kind) << i;
    EXPECT_FLOAT_EQ(back->pieces[i].rotation, layout.pieces[i].rotation) << i;
  }
  EXPECT_FLOAT_EQ(back->pieces[0].size.x, 7);
  EXPECT_TRUE(back->proven());
  EXPECT_EQ(LevelFileText(*back), text);
}

TEST(EditorLayoutTest, TapsPickTheTopmostPieceUnderThem) {
  EditorLayout layout;
  layout.pieces = {
      {PieceKind::Grass, {0, -4}}, {PieceKind::Crate, {1, -4}}, {PieceKind::Enemy, {-1.5f, -3.7f}}};
  EXPECT_EQ(layout.PieceAt({1.2f, -4.1f}), std::optional<size_t>(1)) << "the crate, over the block";
  EXPECT_EQ(layout.PieceAt({-1.8f, -4.1f}), std::optional<size_t>(0));
  EXPECT_EQ(layout.PieceAt({-1.5f, -2.5f}), std::optional<size_t>(2)) << "an enemy stands up";
  EXPECT_EQ(layout.PieceAt({5, 0}), std::nullopt);
}

TEST_F(EditorTest, ALevelBuiltByTapsFromTheMapIsSavedAndLoadsAsAPlayerLevel) {
  game.Seconds(0.8);
  TapButton("Editor");
  ASSERT_TRUE(game.RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kEditorScene);
  game.Seconds(0.8);  // the fade-in
  LevelEditor* editor = LevelEditor::instance;

  // Saving an empty field says why and writes nothing.
  TapButton("Save");
  EXPECT_TRUE(editor->savedPath().empty());

  // Ground: three blocks, the second dragged into place as it is put down.
  TapButton("Pick Grass");
  TapField(-5, -4.4f);
  DragField(-1.2f, -4.4f, -0.9f, -4.6f);
  TapField(3.1f, -4.4f);
  ASSERT_EQ(editor->layout().pieces.size(), 3u);
  EXPECT_FLOAT_EQ(editor->layout().pieces[1].at.x, -1);
  EXPECT_FLOAT_EQ(editor->layout().pieces[1].at.y, -4.5f);

  TapButton("Pick Enemy");
  TapField(3, -3.9f);
  TapButton("Pick Crate");
  TapField(1, -3.6f);

  // Move: the crate dragged a unit left, snapped.
  TapButton("Pick Move");
  DragField(1.1f, -3.5f, 0.1f, -3.4f);
  EXPECT_FLOAT_EQ(editor->layout().pieces[4].at.x, 0);
  EXPECT_FLOAT_EQ(editor->layout().pieces[4].at.y, -3.5f);

  // Delete takes the crate away; Undo puts it back, once.
  TapButton("Pick Delete");
  TapField(0, -3.5f);
  EXPECT_EQ(editor->layout().pieces.size(), 4u);
  TapButton("Undo");
  ASSERT_EQ(editor->layout().pieces.size(), 5u);
  EXPECT_FLOAT_EQ(editor->layout().pieces[4].at.x, 0);
  TapButton("Undo");
  EXPECT_EQ(editor->layout().pieces.size(), 5u) << "one step of undo";

  TapButton("Pick Thrower");
  TapField(-7.2f, -4.1f);
  TapButton("Grenades Up");
  TapButton("Grenades Up");
  TapButton("Grenades Down");
  EXPECT_EQ(editor->layout().grenades, 4);

  TapButton("Save");
  ASSERT_FALSE(editor->savedPath().empty());
  const auto levels = PlayerLevels::List();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].number, 1);
  EXPECT_EQ(levels[0].error, "");
  std::string error;
  const auto level = PlayerLevels::Load(levels[0].path, error);
  ASSERT_TRUE(level) << error;
  EXPECT_EQ(level->GrenadeCount, 4);
  EXPECT_EQ(level->EliminateCount, 1);
  EXPECT_FLOAT_EQ(level->playerPosition.x, -7);
  EXPECT_FLOAT_EQ(level->playerPosition.y, -4);
  EXPECT_EQ(level->topographic->root().children.size(), 5u);

  // Saving again writes over the level being edited, never a second copy or another level.
  const std::string first = editor->savedPath();
  TapButton("Grenades Up");
  TapButton("Save");
  EXPECT_EQ(editor->savedPath(), first);
  ASSERT_EQ(PlayerLevels::List().size(), 1u);
  ASSERT_TRUE(PlayerLevels::Load(levels[0].path, error)) << error;
  EXPECT_EQ(PlayerLevels::Load(levels[0].path, error)->GrenadeCount, 5);

  // Back leaves at once with everything saved; after a change, only when asked twice.
  TapButton("Grenades Up");
  TapButton("Back");
  game.Seconds(1);
  EXPECT_EQ(SceneManager::GetActiveSceneIndex(), kEditorScene);
  TapButton("Back");
  EXPECT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == kMenuScene; }, 5));
  EXPECT_EQ(PlayerLevels::List().size(), 1u);
}

namespace {
// The editor opened straight on a layout built by its own calls (taps are tested above).
class EditorPlayTest : public EditorTest {
 protected:
  void OpenEditor() {
    game.Seconds(0.5);
    TapButton("Editor");
    ASSERT_TRUE(game.RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
    game.Seconds(0.8);
  }
  // Ground, an enemy and a bomb that a throw of 45 degrees and 0.6 wins (the journey's level).
  void BuildSmallLevel() {
    LevelEditor* e = LevelEditor::instance;
    e->Pick(PieceKind::Grass);
    for (Vector2 at : {Vector2{-7.5f, -4.5f}, Vector2{-4, -4.5f}, Vector2{1, -4.5f}}) {
      e->Press(at);
      e->Release();
    }
    e->Resize(1);
    e->Resize(1);
    e->Pick(PieceKind::Enemy);
    e->Press({0, -4});
    e->Release();
    e->Pick(PieceKind::Bomb);
    e->Press({1, -3.5f});
    e->Release();
  }
  // Taps Test, plays `throws` and comes back through the dialog's Editor button.
  LevelResult TestPlay(const std::vector<ScriptedThrow>& throws) {
    LevelResult result;
    EXPECT_TRUE(LevelEditor::instance->Test());
    EXPECT_TRUE(game.RunUntil([] { return MainController::instance != nullptr; }, 5));
    EXPECT_TRUE(WaitForLevelShown(game.session()));
    result = PlayThrows(game.session(), throws, 60);
    game.Seconds(4);
    if (CompleteDialog* dialog = CompleteDialog::instance)
      dialog->GotoMenu();
    else
      PauseDialog::GotoMenu();
    EXPECT_TRUE(game.RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
    game.Seconds(0.8);
    return result;
  }
};
}  // namespace

TEST_F(EditorPlayTest, ATestPlayWinProvesTheLayoutAndItsSavedThrowsReplayToAWin) {
  OpenEditor();
  BuildSmallLevel();
  const std::string before = LevelFileText(LevelEditor::instance->layout());

  // A miss proves nothing, and the layout comes back as it was played.
  ASSERT_FALSE(TestPlay({{80, 0.2f}, {80, 0.2f}, {80, 0.2f}}).won);
  EXPECT_FALSE(LevelEditor::instance->layout().proven());
  EXPECT_EQ(LevelFileText(LevelEditor::instance->layout()), before);

  ASSERT_TRUE(TestPlay({{45, 0.6f, 0.5f}}).won);
  LevelEditor* editor = LevelEditor::instance;
  ASSERT_TRUE(editor->layout().proven());
  ASSERT_EQ(editor->layout().solution.size(), 1u);
  EXPECT_EQ(editor->layout().solution[0].angel, 45);
  EXPECT_FLOAT_EQ(editor->layout().solution[0].force, 0.6f);
  // The wait is measured from the frame the grenade is seen in hand: within two frames.
  EXPECT_NEAR(editor->layout().solution[0].delay, 0.5f, 0.034f);
  EXPECT_EQ(editor->layout().pieces.size(), 5u);

  // Any change unproves it; taking the change back is the proven layout again. (A tap with
  // Move picks the bomb for Turn, and changes nothing.)
  editor->SetTool(LevelEditor::Tool::Move);
  editor->Press({1, -3.5f});
  editor->Release();
  EXPECT_TRUE(editor->layout().proven());
  editor->Turn(15);
  EXPECT_FALSE(editor->layout().proven());
  editor->Undo();
  EXPECT_TRUE(editor->layout().proven());
  editor->ChangeGrenades(1);
  EXPECT_FALSE(editor->layout().proven());
  editor->Undo();

  ASSERT_TRUE(editor->Save());
  std::string error;
  const auto saved = PlayerLevels::Load(editor->savedPath(), error);
  ASSERT_TRUE(saved) << error;
  ASSERT_EQ(saved->attacks.size(), 1u);

  // The stored solution, replayed as the level check replays it, wins the saved level.
  std::vector<ScriptedThrow> replay;
  for (const Attack& a : saved->attacks)
    replay.push_back({static_cast<int>(a.angel), a.force, a.delay});
  PlayerPlay::Begin({editor->savedPath(), kMenuScene, false});
  ASSERT_TRUE(game.RunUntil([] { return MainController::instance != nullptr; }, 5));
  ASSERT_TRUE(WaitForLevelShown(game.session()));
  EXPECT_TRUE(PlayThrows(game.session(), replay, 60).won);
  PlayerPlay::End();
}

TEST_F(EditorPlayTest, AReopenedLevelIsSavedBackOverItsOwnFile) {
  OpenEditor();
  BuildSmallLevel();
  LevelEditor::instance->Turn(15);  // the bomb, placed last
  ASSERT_TRUE(LevelEditor::instance->Save());
  const std::filesystem::path path = LevelEditor::instance->savedPath();
  const std::string first = LevelFileText(LevelEditor::instance->layout());

  // Another level saved beside it, then the first opened again.
  LevelEditor::instance->ChangeGrenades(2);
  LevelEditor::instance->Save();
  ASSERT_EQ(PlayerLevels::List().size(), 1u);
  TapButton("Back");
  ASSERT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == kMenuScene; }, 5));
  std::string error;
  ASSERT_TRUE(PlayerLevels::Save(*Files::Read(path), error)) << error;
  ASSERT_EQ(PlayerLevels::List().size(), 2u);

  LevelEditor::Open(path);
  ASSERT_TRUE(game.RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
  game.Seconds(0.8);
  LevelEditor* editor = LevelEditor::instance;
  EXPECT_EQ(editor->savedPath(), path.string());
  EXPECT_EQ(editor->layout().grenades, 5);
  ASSERT_EQ(editor->layout().pieces.size(), 5u);
  EXPECT_FLOAT_EQ(editor->layout().pieces[2].size.x, 6);
  EXPECT_FLOAT_EQ(editor->layout().pieces[4].rotation, 15);
  EXPECT_NE(LevelFileText(editor->layout()), first);

  editor->ChangeGrenades(-2);
  ASSERT_TRUE(editor->Save());
  EXPECT_EQ(editor->savedPath(), path.string());
  EXPECT_EQ(*Files::Read(path), first) << "written back whole, over the same file";
  EXPECT_EQ(PlayerLevels::List().size(), 2u);

  // A file that does not load opens an empty editor that says so, and is never written over.
  const std::filesystem::path broken = PlayerLevels::Dir() / "My_Level_9.json";
  {
    std::ofstream out(broken);
    out << R"({"GrenadeCount": "three"})";
  }
  TapButton("Back");
  ASSERT_TRUE(game.RunUntil([] { return SceneManager::GetActiveSceneIndex() == kMenuScene; }, 5));
  LevelEditor::Open(broken);
  ASSERT_TRUE(game.RunUntil([] { return LevelEditor::instance != nullptr; }, 5));
  game.Seconds(0.8);
  editor = LevelEditor::instance;
  EXPECT_TRUE(editor->layout().pieces.empty());
  EXPECT_EQ(editor->savedPath(), "");
  EXPECT_EQ(editor->status->text, Localization::Get("editor.open_failed"));
  BuildSmallLevel();
  ASSERT_TRUE(editor->Save());
  EXPECT_NE(editor->savedPath(), broken.string());
  EXPECT_EQ(*Files::Read(broken), R"({"GrenadeCount": "three"})");
}

TEST(EditorLayoutTest, ALevelTheEditorHasNoPieceForIsKeptWholeThroughOpeningAndSaving) {
  GameHarness game;
  // Level 21: doors, levers, wheels, bombs, sensors.
  const std::string shipped = *Files::Read(Paths::AssetDir() / "levels" / "Level_21.json");
  std::string error;
  const auto layout = LayoutFromLevelFile(shipped, error);
  ASSERT_TRUE(layout) << error;
  const auto original = PlayerLevels::Parse("Level_21", shipped, error);
  const auto again = PlayerLevels::Parse("again", LevelFileText(*layout), error);
  ASSERT_TRUE(original && again) << error;
  EXPECT_EQ(again->topographic->root().children.size(),
            original->topographic->root().children.size());
  EXPECT_EQ(again->GrenadeCount, original->GrenadeCount);
  EXPECT_EQ(again->score, original->score);
  EXPECT_EQ(again->attacks.size(), original->attacks.size());
  // Written again, the editor's own file reads back to the same text.
  const auto round = LayoutFromLevelFile(LevelFileText(*layout), error);
  ASSERT_TRUE(round);
  EXPECT_EQ(LevelFileText(*round), LevelFileText(*layout));
}

TEST(EditorProgram, AnEditScriptThatCannotBeReadIsRefused) {
  TempDir data;
  data.Write("bad.txt", "not an input line\n");
  data.Write("good.txt", "0.5 down 305 26\n0.55 up 305 26\n1 quit\n");
  auto run = [&](const std::string& args) {
    const std::string cmd = std::string(GRENADIER_BINARY) + " --data-dir " +
                            (data.path() / "d").string() + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string dir = data.path().string();
  EXPECT_EQ(run("--edit-script " + dir + "/missing.txt"), 2);
  EXPECT_EQ(run("--edit-script " + dir), 2);
  EXPECT_EQ(run("--edit-script " + dir + "/bad.txt"), 2);
  EXPECT_EQ(run("--edit-script " + dir + "/good.txt"), 0);

  // The journey of the README: a level built from nothing, won in a test-play, saved proven.
  ASSERT_EQ(run("--edit-script " GRENADIER_TEST_DIR "/../docs/journeys/editor-test-play-save.txt"),
            0);
  const auto saved = Files::Read(data.path() / "d" / "levels" / "My_Level_1.json");
  ASSERT_TRUE(saved);
  std::string error;
  const auto layout = LayoutFromLevelFile(*saved, error);
  ASSERT_TRUE(layout) << error;
  EXPECT_TRUE(layout->proven()) << *saved;
}
