#pragma once
// The headless game harness: a real engine on a manual clock, a fixed seed, a temporary data
// folder, the project's assets, and frames stepped by the test.
//
//   GameHarness game;                 // engine only, no scene
//   GameHarness game({.scene = 2});   // boots scene 2 from the assets
//   game.Seconds(1.5);                // frames of 1/60 s until 1.5 s more have passed
//   game.Press(640, 360);             // input in reference pixels (1280 x 720, top left origin)
//   game.Drag(640, 360, 500, 420);    // press, move over a quarter second, release
//   game.Key(KeyCode::Escape);
//   game.AttachRenderDevice();        // frames are drawn into a headless software surface

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/render/render_device.h"
#include "platform/ui/input.h"

struct HarnessConfig {
  int scene = -1;
  uint64_t seed = 1;
};

class GameHarness {
 public:
  explicit GameHarness(HarnessConfig config = {});
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  Engine& engine() { return m_session.engine(); }
  GameSession& session() { return m_session; }
  const std::filesystem::path& dataDir() const { return m_dataDir; }
  /// Set when the start scene failed to load.
  const std::string& startError() const { return m_error; }

  /// One frame of `seconds` (default 1/60 s).
  void Frame(double seconds = GameSession::kHeadlessFrame);
  void Frames(int count);
  /// Frames of 1/60 s until `seconds` more seconds of real time have passed.
  void Seconds(double seconds);
  /// Frames until `done()` holds; false if it did not within `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30);

  // Input, through the same path as the window's events. Positions are reference pixels. Each
  // helper queues its event and runs one frame, in which components see it.
  /// The pointer (first touch, mouse button 0) goes down.
  void Press(float x, float y);
  /// The pointer moves (held or not).
  void Move(float x, float y);
  /// The pointer goes up where it is, or at (x, y).
  void Release();
  void Release(float x, float y);
  /// Press at (x0, y0), move in a straight line to (x1, y1) over `seconds` (one move a frame),
  /// then release there unless `release` is false.
  void Drag(float x0, float y0, float x1, float y1, double seconds = 0.25, bool release = true);
  /// A key press lasting one frame.
  void Key(KeyCode key);
  /// Queues any event for the next frame without running it.
  void Inject(const InputEvent& e);
  InputSystem& input() { return engine().GetSystem<InputSystem>(); }

  /// Draws every later frame into a headless software device of the reference size, created on
  /// the first call. The last frame can then be read or saved.
  RenderDevice& AttachRenderDevice();
  /// The same with a device of `width` x `height` pixels (a phone's screen) on the first call.
  RenderDevice& AttachRenderDevice(int width, int height);
  /// Draws the scene as it is now into the attached device (attaching one if needed) and reads
  /// the frame back.
  FrameImage Snapshot();

 private:
  std::filesystem::path m_dataDir;
  std::unique_ptr<RenderDevice> m_device;  // declared before the session: freed after it
  GameSession m_session;
  std::string m_error;
};

/// A template from JSON text, for tests; fails the test on a load error.
const Template* TestTemplate(const std::string& json);
/// Like TestTemplate, but returns the load error ("" when it loaded).
std::string TemplateError(const std::string& json);

/// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return m_path; }
  /// Writes `text` to path()/relative, creating folders.
  void Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path m_path;
};

/// What a command run through the shell printed and how it ended.
struct ShellRun {
  int status = -1;      ///< its exit status; -1 when it did not start or did not exit (a signal)
  int waitStatus = -1;  ///< the raw wait status, for a test that looks for the signal
  std::string output;   ///< its standard output (redirect standard error in the command)
};
/// Runs `command` with /bin/sh and waits for it.
ShellRun RunShell(const std::string& command);
