#include "support/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "platform/paths.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  m_path = fs::temp_directory_path() /
           ("grenadier-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(m_path);
  fs::create_directories(m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& text) const {
  fs::path p = m_path / relative;
  fs::create_directories(p.parent_path());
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
  const double end = Time::realtimeSinceStartupAsDouble() + seconds - 1e-9;
  while (Time::realtimeSinceStartupAsDouble() < end)
    Frame();
}

bool GameHarness::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = Time::realtimeSinceStartupAsDouble() + maxSeconds;
  while (!done()) {
    if (Time::realtimeSinceStartupAsDouble() >= end) return false;
    Frame();
  }
  return true;
}

const Template* TestTemplate(const std::string& json) {
  std::string error;
  const Template* t = Assets::TemplateFromJson("test.json", Json::parse(json), error);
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
  return t ? "" : error;
}
