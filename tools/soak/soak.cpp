// grenadier_soak: many random attempts on every shipped level, headless, from a seed.
//
// Each attempt opens a level and plays it like a restless player: throws at random aims and
// lengths after random waits, and now and then a tap on any button that is on screen (boosters,
// the pause button, the dialogs' buttons: resume, replay, menu) or the back key. After each
// attempt it checks that each run of the level (a replay starts a new one) ended within its time,
// that no error was logged, and that the saved data still opens and passes SQLite's integrity
// check.
//
// Usage: grenadier_soak [--attempts N] [--seed S] [--level L]
// Exit status: 0 every attempt passed, 1 some failed (each failure is printed), 2 bad usage.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/level_run.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "platform/ads/sandbox.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/data/prefs_store.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_widgets.h"
#include "play/attacks.h"
#include "play/thrower.h"

namespace fs = std::filesystem;

namespace {

// A run of a level lasts its clock (180 s, a minute more for a video), the intro and the end's
// presentation; anything past this much game time means something waits forever. A replay
// (from the pause or the end dialog) starts a new run with its own clock and its own limit.
constexpr double kRunLimit = 330;
// An attempt that keeps replaying is ended after this many runs (not a fault).
constexpr int kMaxRuns = 4;
// A paused game must come back when the player asks (a few back presses over this long).
constexpr double kPausedLimit = 120;

struct Options {
  int attempts = 200;
  uint64_t seed = 1;
  int level = 0;  // 0: every shipped level in turn
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    char* end = nullptr;
    const long long v = std::strtoll(argv[++i], &end, 10);
    if (!end || *end != '\0' || v < 0) return false;
    if (a == "--attempts") {
      o.attempts = static_cast<int>(std::min<long long>(v, 1000000));
    } else if (a == "--seed") {
      o.seed = static_cast<uint64_t>(v);
    } else if (a == "--level") {
      o.level = static_cast<int>(std::min<long long>(v, 1000));
    } else {
      return false;
    }
  }
  return true;
}

// "ok" when the store's file passes SQLite's own check, else what it said.
std::string IntegrityOf(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return why;
  }
  std::string result = "no answer";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// A random tap on one of the buttons a player could tap now.
bool TapSomeButton(GameSession& session, std::mt19937_64& rng) {
  std::vector<Button*> buttons;
  for (Button* b : FindObjectsOfType<Button>())
    if (b->IsInteractable() && b->gameObject()->activeInHierarchy()) buttons.push_back(b);
  if (buttons.empty()) return false;
  std::sort(buttons.begin(), buttons.end(),
            [](Button* a, Button* b) { return a->gameObject()->name < b->gameObject()->name; });
  Button* b = buttons[std::uniform_int_distribution<size_t>(0, buttons.size() - 1)(rng)];
  RectTransform* rt = b->GetComponent<RectTransform>();
  if (!rt) return false;
  const Vector2 at = rt->ScreenPosition();
  auto& input = session.engine().GetSystem<InputSystem>();
  InputEvent e;
  e.kind = InputEvent::Kind::Down;
  e.x = at.x;
  e.y = at.y;
  input.Inject(e);
  session.Step();
  e.kind = InputEvent::Kind::Up;
  input.Inject(e);
  return true;
}

void PressBack(GameSession& session) {
  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.key = KeyCode::Escape;
  session.engine().GetSystem<InputSystem>().Inject(e);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseArgs(argc, argv, opt)) {
    std::fprintf(stderr, "usage: grenadier_soak [--attempts N] [--seed S] [--level L]\n");
    return 2;
  }
  std::vector<int> levels;
  for (int n = 1; Attacks::Exists(n); ++n)
    if (opt.level == 0 || opt.level == n) levels.push_back(n);
  if (levels.empty()) {
    std::fprintf(stderr, "grenadier_soak: no such level\n");
    return 2;
  }

  const fs::path data = fs::temp_directory_path() / ("grenadier-soak-" + std::to_string(opt.seed));
  fs::remove_all(data);
  fs::create_directories(data);

  std::mt19937_64 rng(opt.seed);
  int failures = 0, wins = 0, losses = 0, left = 0, replays = 0, stopped = 0;
  double gameSeconds = 0;
  for (int attempt = 0; attempt < opt.attempts; ++attempt) {
    const int level = levels[static_cast<size_t>(attempt) % levels.size()];
    auto fail = [&](const std::string& what) {
      ++failures;
      std::printf("attempt %d (level %d, seed %llu): %s\n", attempt, level,
                  static_cast<unsigned long long>(opt.seed), what.c_str());
    };

    LogCapture log;
    GameSession session;
    SessionConfig config;
    config.dataDir = data;
    config.seed = rng();
    config.startScene = -1;
    std::string error;
    if (!session.Start(config, error) || !OpenLevel(session, level, error)) {
      fail("does not open: " + error);
      continue;
    }

    std::vector<ScriptedThrow> throws;
    const int count = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int i = 0; i < count; ++i) {
      ScriptedThrow t;
      t.angle = std::uniform_int_distribution<int>(-40, 89)(rng);
      t.length = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
      t.delay = std::uniform_real_distribution<float>(0.0f, 3.0f)(rng);
      throws.push_back(t);
    }
    // Now and then (every 15 s and 30 s of frames on average): a tap on any button, the back key.
    // A player who paused comes back within a few seconds: the back key closes the dialog.
    // A full-screen ad holds the game, as a phone does, until the player closes it (within a
    // few seconds, or once a video has run out).
    std::bernoulli_distribution tap(1.0 / 900), back(1.0 / 1800), resume(1.0 / 180),
        closeAd(1.0 / 120);
    double played = 0, paused = 0;  // this run's seconds of frames running, and stopped
    bool leftLevel = false;
    int runs = 1;
    bool sceneLoaded = false;
    const int listener = SceneManager::AddSceneLoadedListener([&](int) { sceneLoaded = true; });
    auto onFrame = [&] {
      if (sceneLoaded && MainController::instance) {
        // The level was loaded again: a new run, whose clock starts from the top.
        sceneLoaded = false;
        ++runs;
        ++replays;
        played = paused = 0;
      }
      const bool adInFront = AdSandbox::ShowingFullScreen().has_value();
      const bool stopped = Time::timeScale() == 0 || adInFront;
      (stopped ? paused : played) += GameSession::kHeadlessFrame;
      if (adInFront) {
        if (closeAd(rng)) AdSandbox::CloseFullScreen();
        return;
      }
      if (tap(rng)) TapSomeButton(session, rng);
      if (back(rng) || (stopped && resume(rng))) PressBack(session);
    };
    auto stop = [&] {
      leftLevel = MainController::instance == nullptr;
      return leftLevel || runs > kMaxRuns || played > kRunLimit || paused > kPausedLimit;
    };
    const LevelResult r = PlayThrows(session, throws, kRunLimit * (kMaxRuns + 1), onFrame, stop);
    SceneManager::RemoveSceneLoadedListener(listener);
    gameSeconds += r.game_seconds;
    if (leftLevel) {
      ++left;
    } else if (runs > kMaxRuns) {
      ++stopped;
    } else if (!r.completed) {
      std::string buttons;
      for (Button* b : FindObjectsOfType<Button>())
        if (b->gameObject()->activeInHierarchy())
          buttons += " " + b->gameObject()->name + (b->IsInteractable() ? "" : "(off)");
      std::string state;
      if (MonoUtils::instance) state += " clock " + std::to_string(MonoUtils::instance->_time);
      if (ShootScripts* t = ShootScripts::instance)
        state += ", grenades " + std::to_string(t->_GrenadeCount) + "+" +
                 std::to_string(t->_GrenadeCountHero) + ", enemies " +
                 std::to_string(t->_eliminateCount);
      fail(std::string(paused > kPausedLimit ? "stayed paused" : "did not end in time") +
           " (played " + std::to_string(static_cast<int>(played)) + " s, paused " +
           std::to_string(static_cast<int>(paused)) + " s;" + state + "; buttons:" + buttons + ")");
    } else {
      (r.won ? wins : losses)++;
    }
    for (const std::string& line : log.Lines())
      if (line.rfind("error: ", 0) == 0) {
        fail("logged: " + line);
        break;
      }
    if (!PlayerPrefs::Save()) fail("the store does not save");
    PlayerPrefs::Close();
    const std::string integrity = IntegrityOf(data / PlayerPrefs::kFileName);
    if (integrity != "ok") fail("the store's file fails its check: " + integrity);
    if (!PlayerPrefs::Open(data) || !PlayerPrefs::IsPersistent()) fail("the store does not open");
  }
  std::printf(
      "{\"attempts\":%d,\"failures\":%d,\"won\":%d,\"lost\":%d,\"left_level\":%d,"
      "\"replays\":%d,\"stopped_replaying\":%d,\"game_seconds\":%.0f,\"seed\":%llu}\n",
      opt.attempts, failures, wins, losses, left, replays, stopped, gameSeconds,
      static_cast<unsigned long long>(opt.seed));
  fs::remove_all(data);
  return failures ? 1 : 0;
}
