#pragma once
// One run of the game: the engine, its clock and the start-up every run shares (data folder,
// settings, seed, the first scene). The program, the headless tools and the test harness all
// start the game through it, so they start it the same way.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/screen.h"

class RenderDevice;

struct SessionConfig {
  bool headless = true;
  std::filesystem::path dataDir;  // empty: the default data folder
  uint64_t seed = 1;
  int startScene = 0;  // -1: load nothing
  /// Where frames are drawn (a window or a headless device; null: nowhere). Borrowed: it must
  /// outlive the session. Attached before the start scene loads, so the scene sees its screen.
  RenderDevice* device = nullptr;
  /// Headless: the size of the virtual screen, pixels (0: the 1280 x 720 default). A window's
  /// screen is the window itself.
  int screenWidth = 0;
  int screenHeight = 0;
  /// The screen's safe-area insets, real pixels (a phone's notch and bars; zero on a desktop).
  Insets safeArea;
  /// The device's language as a POSIX locale ("ja_JP.UTF-8"), which picks the language of a
  /// first start; unset: read from the environment.
  std::optional<std::string> systemLocale;
  /// A language code to show this run in without storing it ("pseudo" among them); empty: the
  /// player's choice.
  std::string language;
};

class GameSession {
 public:
  /// Frame length of headless runs, seconds.
  static constexpr double kHeadlessFrame = 1.0 / 60.0;

  GameSession();
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  /// Starts the engine and loads the start scene. False with `error` set when the scene fails
  /// to load (the engine is still usable).
  bool Start(const SessionConfig& config, std::string& error);

  Engine& engine() { return *m_engine; }
  /// The manual clock of a headless run (null in the window).
  ManualClock* manualClock() { return m_manualClock; }

  /// One frame; headless runs first move the manual clock by `seconds`.
  void Step(double seconds = kHeadlessFrame);

  /// The app goes to the background or loses focus (true), or comes back (false). Every
  /// component hears OnApplicationPause once per change; the scene controllers save there.
  void SetPaused(bool paused);
  bool paused() const { return m_paused; }

 private:
  std::unique_ptr<Engine> m_engine;
  ManualClock* m_manualClock = nullptr;
  bool m_headless = true;
  bool m_paused = false;
};
