#pragma once
// The headless game harness: a real engine on a manual clock, a fixed seed, a temporary data
// folder, the project's assets, and frames stepped by the test.
//
//   GameHarness game;                 // engine only, no scene
//   GameHarness game({.scene = 2});   // boots scene 2 from the assets
//   game.Seconds(1.5);                // frames of 1/60 s until 1.5 s more have passed

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_session.h"
#include "platform/assets.h"
#include "platform/engine.h"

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

 private:
  std::filesystem::path m_dataDir;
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
