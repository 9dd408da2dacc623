/*
 * Runs a headless game session for tests, with a data directory of its own, and moves it frame by
 * frame. Press, Move, Release and Key inject one event and then run a frame, so the game has
 * stepped with the event when they return. Waiting is measured on the game's clock. Beside this
 * there are helpers for temporary files, templates made from JSON text and shell commands.
 */
#include "support/harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/core/paths.h"
#include "platform/render/render_system.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
  // The process id separates test programs running at once, and the counter separates directories
  // within one.
  static std::atomic<int> counter{0};
  m_path = fs::temp_directory_path() /
           ("grenadier-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left files here.
  fs::remove_all(m_path);
  fs::create_directories(m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload does not throw on a failed removal; an exception leaving a destructor
  // would end the program.
  fs::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  fs::path p = m_path / relative;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of the statement, so the text is written out before
  // Write returns.
  std::ofstream(p, std::ios::binary) << text;
}

GameHarness::GameHarness(HarnessConfig config) {
  static std::atomic<int> counter{0};
  m_dataDir = fs::temp_directory_path() /
              ("grenadier-data-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(m_dataDir);
  fs::create_directories(m_dataDir);
  SessionConfig sc;
  sc.headless = true;
  sc.dataDir = m_dataDir;
  sc.seed = config.seed;
  sc.startScene = config.scene;
  // A first start speaks English whatever the machine's locale, so tests read the same texts
  // everywhere.
  sc.systemLocale = "en_US.UTF-8";
  // This marks the test as failed but does not stop it; the constructor still completes.
  if (!m_session.Start(sc, m_error)) ADD_FAILURE() << m_error;
}

GameHarness::~GameHarness() {
  std::error_code ec;
  fs::remove_all(m_dataDir, ec);
}

void GameHarness::Frame(double seconds) {
  m_session.Step(seconds);
}

void GameHarness::Frames(int count) {
  for (int i = 0; i < count; ++i)
    Frame();
}

void GameHarness::Seconds(double seconds) {
  // The small slack absorbs rounding: steps adding up to 0.99999999999 count as a full second
  // instead of costing one more frame.
  const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
  while (Time::realtimeSinceStartupAsDouble() < end)
    Frame();
}

bool GameHarness::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
  // The condition is tested before the time, so one that already holds runs no frame, and one met
  // by the last frame still counts.
  while (!done()) {
    if (Time::realtimeSinceStartupAsDouble() >= end) return false;
    Frame();
  }
  return true;
}

void GameHarness::Inject(const InputEvent& e) {
  input().Inject(e);
}

void GameHarness::Press(float x, float y) {
  Inject({0, InputEvent::Kind::Down, x, y, KeyCode::None});
  Frame();
}

void GameHarness::Move(float x, float y) {
  Inject({0, InputEvent::Kind::Move, x, y, KeyCode::None});
  Frame();
}

void GameHarness::Release() {
  // Lifts the pointer where it last was.
  const Vector2 at = input().pointerReference();
  Release(at.x, at.y);
}

void GameHarness::Release(float x, float y) {
  Inject({0, InputEvent::Kind::Up, x, y, KeyCode::None});
  Frame();
}

void GameHarness::Drag(float x0, float y0, float x1, float y1, double seconds, bool release) {
  Press(x0, y0);
  const int steps =
      std::max(1, static_cast<int>(std::lround(seconds / GameSession::kHeadlessFrame)));
  // Press has covered the start, so steps begin at 1: two steps give t = 0.5 and 1. Zero seconds
  // still makes one move, straight to the end point.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    Move(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
  }
  if (release) Release(x1, y1);
}

void GameHarness::Key(KeyCode key) {
  Inject({0, InputEvent::Kind::Key, 0, 0, key});
  Frame();
}

RenderDevice& GameHarness::AttachRenderDevice() {
  return AttachRenderDevice(kReferenceWidth, kReferenceHeight);
}

RenderDevice& GameHarness::AttachRenderDevice(int width, int height) {
  // The device is made once; later calls keep it and ignore their size.
  if (!m_device) {
    m_device = RenderDevice::CreateHeadless(width, height);
    if (!m_device) {
      ADD_FAILURE() << "cannot create a headless render device";
      // A reference must be returned, so there is no way to go on without a device.
      std::abort();
    }
  }
  RenderSystem& render = engine().GetSystem<RenderSystem>();
  render.SetDevice(m_device.get());
  render.SetRenderEveryFrame(true);
  return *m_device;
}

FrameImage GameHarness::Snapshot() {
  AttachRenderDevice();
  // Draws the present state without stepping the session.
  engine().GetSystem<RenderSystem>().RenderFrame();
  FrameImage frame;
  m_device->ReadFrame(frame);
  return frame;
}

const Template* TestTemplate(const std::string& json) {
  std::string error;
  const Template* t = Assets::TemplateFromJson("test.json", Json::parse(json), error);
  // The caller still receives null after this failure.
  if (!t) ADD_FAILURE() << error;
  return t;
}

std::string TemplateError(const std::string& json) {
  std::string error;
  Json j;
  try {
    j = Json::parse(json);
  } catch (const Json::parse_error& e) {
    return e.what();
  }
  const Template* t = Assets::TemplateFromJson("test.json", j, error);
  // An empty result means the template was accepted.
  return t ? "" : error;
}

ShellRun RunShell(const std::string& command) {
  ShellRun run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buf[512];
  // A line longer than the buffer arrives in pieces, which appending joins again.
  while (fgets(buf, sizeof buf, p))
    run.output += buf;
  run.waitStatus = pclose(p);
  // An exit code exists only after a normal exit; a signal or a failed pclose gives -1, and
  // waitStatus keeps the raw value.
  run.status = run.waitStatus != -1 && WIFEXITED(run.waitStatus) ? WEXITSTATUS(run.waitStatus) : -1;
  return run;
}
