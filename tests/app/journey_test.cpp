// A new player's first session, through the real program and its scenes with scripted input
// (--input) on a fresh data folder: start-up and loading, the level map, level 1 through its
// intro, a win, the map again, a locked level refusing to open, the options dialog switching
// the sound off, and the switch still off after a restart.
//
// Where the taps land is read from the scenes themselves first, so the journey follows the
// layout. With GRENADIER_JOURNEY_SHOTS set to a folder, its screenshots are copied there.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/game_session.h"
#include "app/level_run.h"
#include "feedback/sound.h"
#include "level/level_map.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"
#include "play/thrower.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"
#include "widgets/dialog.h"
#include "widgets/t_button.h"

namespace fs = std::filesystem;

namespace {
int RunProgram(const std::string& args, std::string& output) {
  ShellRun run = RunShell(std::string(GRENADIER_BINARY) + " " + args + " 2>&1");
  output += run.output;
  return run.status;
}

Vector2 ScreenOf(GameObject* root, const char* path) {
  Transform* t = root ? root->transform()->Find(path) : nullptr;
  if (!t) return {-1, -1};
  return t->gameObject()->GetComponent<RectTransform>()->ScreenPosition();
}

// World point -> reference pixels for the game camera (centre 0, half-height 6).
Vector2 Px(Vector2 world) {
  return {(world.x + 32.0f / 3) * 60, (6 - world.y) * 60};
}

struct Layout {
  Vector2 level1, nextSlot, options, sound, ok, hand, menu;
};

// Where things are, read from the scenes as a fresh install shows them.
Layout ReadLayout() {
  Layout l;
  {
    GameHarness game;
    std::string error;
    EXPECT_TRUE(SceneManager::LoadSceneNow(1, error)) << error;
    game.Seconds(0.5);
    MapLevelController* map = MapLevelController::instance;
    l.level1 = map->levelList[0]->GetComponent<RectTransform>()->ScreenPosition();
    l.nextSlot = map->levelList[1]->GetComponent<RectTransform>()->ScreenPosition();
    l.options = ScreenOf(GameObject::Find("MapUI"), "Options");
    Dialog* options = DialogController::instance->GetDialog(DialogType::Option);
    DialogController::instance->ShowDialog(options, DialogShow::REPLACE_CURRENT);
    game.Seconds(0.5);
    l.sound = ScreenOf(options->gameObject(), "Window/Sound");
    l.ok = ScreenOf(options->gameObject(), "Window/Ok");
  }
  {
    GameHarness game;
    std::string error;
    EXPECT_TRUE(OpenLevel(game.session(), 1, error)) << error;
    game.Frame();
    l.hand = ShootScripts::instance->startPosition;
    auto* complete =
        static_cast<CompleteDialog*>(DialogController::instance->GetDialog(DialogType::Complete));
    complete->isWin = true;
    complete->numStars = 3;
    DialogController::instance->ShowDialog(complete, DialogShow::REPLACE_CURRENT);
    game.Seconds(0.5);
    // The win panel's menu button (a dialog with one panel has it at the top).
    l.menu = ScreenOf(complete->gameObject(), "Window/Complete/Menu");
    if (l.menu.x < 0) l.menu = ScreenOf(complete->gameObject(), "Window/Menu");
  }
  return l;
}

std::string At(double t, const char* kind, Vector2 p) {
  std::ostringstream s;
  s << t << " " << kind << " " << p.x << " " << p.y << "\n";
  return s.str();
}
std::string Tap(double t, Vector2 p) {
  return At(t, "down", p) + At(t + 0.05, "up", p);
}

// Reads the save data a run left, as the next start of the game would.
struct SavedGame {
  explicit SavedGame(const fs::path& dataDir, int scene = -1) {
    SessionConfig config;
    config.dataDir = dataDir;
    config.startScene = scene;
    std::string error;
    EXPECT_TRUE(session.Start(config, error)) << error;
    CPlayerPrefs::useRijndael(true);
  }
  void Seconds(double seconds) {
    for (double t = 0; t < seconds; t += GameSession::kHeadlessFrame)
      session.Step();
  }
  GameSession session;
};

void KeepShots(const fs::path& from, std::initializer_list<const char*> names) {
  const char* dir = std::getenv("GRENADIER_JOURNEY_SHOTS");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  for (const char* name : names) {
    std::error_code ec;
    fs::copy_file(from / name, fs::path(dir) / name, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << name << ": " << ec.message();
  }
}
}  // namespace

TEST(Journey, ANewPlayerLoadsPlaysLevelOneComesBackAndTurnsTheSoundOff) {
  const Layout at = ReadLayout();
  ASSERT_GT(at.menu.x, 0) << "the complete dialog has a menu button";
  ASSERT_GT(at.sound.x, 0) << "the options dialog has the sound switch";

  TempDir dir;
  const fs::path data = dir.path() / "data";
  // The solution of level 1 (45 degrees, length 0.6) as a drag: down 3 units right of the hand
  // (aim 45, length 0.6), then in to 2 units (the length stays 0.6 at this reference), release.
  const Vector2 down = Px(at.hand + Vector2{3, 0});
  const Vector2 mid = Px(at.hand + Vector2{2.5f, 0});
  const Vector2 up = Px(at.hand + Vector2{2, 0});
  std::string script = "# a new player's first session\n";
  script += Tap(1.3, at.level1);  // the map is up: level 1
  // After the intro the first level's hand shows how to aim: a tap in the sky puts it away.
  script += Tap(5.3, Vector2{900, 200});
  script += At(5.6, "down", down) + At(5.65, "move", mid) + At(5.7, "move", up) +
            At(5.8, "up", up);       // the throw
  script += Tap(14.6, at.menu);      // the complete dialog: back to the map
  script += Tap(16.6, at.nextSlot);  // the first locked level: refuses
  script += Tap(17.6, at.options);   // the options
  script += Tap(18.4, at.sound);     // sound off
  script += Tap(19.2, at.ok);
  script += "20.1 quit\n";
  dir.Write("journey.txt", script);

  std::string output;
  const int status = RunProgram("--headless --data-dir " + data.string() + " --input " +
                                    (dir.path() / "journey.txt").string() + " --screenshot " +
                                    (dir.path() / "journey.png").string() +
                                    " --screenshot-at 0.02,1.0,3.15,10.1,12.6,16.1,18.9",
                                output);
  ASSERT_EQ(status, 0) << output;
  KeepShots(dir.path(),
            {"journey-0.02.png", "journey-1.png", "journey-3.15.png", "journey-10.1.png",
             "journey-12.6.png", "journey-16.1.png", "journey-18.9.png"});

  {
    SavedGame saved(data);
    // One level played, the map entered twice: the locked level never opened the game scene.
    EXPECT_EQ(CPlayerPrefs::GetInt("numof_enter_scene_Game", 0), 1) << output;
    EXPECT_EQ(CPlayerPrefs::GetInt("numof_enter_scene_Menu", 0), 2) << output;
    EXPECT_GT(LevelController::GetHightScore(1, 0), 0) << "level 1 was won\n" << output;
    EXPECT_FALSE(Sound::IsEnabled());
    // Stars and the unlock are recorded by the complete dialog once it has its next-level
    // button; until then the map shows what the dialog stored.
    if (ComponentRegistry::Get().Find("ButtonNext")) {
      EXPECT_GE(LevelController::GetNumStar(1, 0), 1);
      EXPECT_GE(LevelController::GetUnlockLevel(), 2);
    }
  }

  // A restart: the switch is still off, in the store and on the options dialog.
  dir.Write("restart.txt", Tap(1.5, at.options) + "3 quit\n");
  output.clear();
  ASSERT_EQ(RunProgram("--headless --data-dir " + data.string() + " --input " +
                           (dir.path() / "restart.txt").string() + " --screenshot " +
                           (dir.path() / "restart.png").string(),
                       output),
            0)
      << output;
  KeepShots(dir.path(), {"restart.png"});
  {
    SavedGame saved(data, 1);
    saved.Seconds(0.5);
    Dialog* options = DialogController::instance->GetDialog(DialogType::Option);
    DialogController::instance->ShowDialog(options, DialogShow::REPLACE_CURRENT);
    saved.Seconds(0.5);
    auto* toggle = options->GetComponentInChildren<ButtonSoundToggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(Sound::IsEnabled());
  }
}
