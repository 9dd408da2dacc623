#include "app/game_session.h"

#include "platform/application.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/prefs_store.h"
#include "platform/random.h"
#include "platform/render_system.h"
#include "platform/scene_manager.h"
#include "platform/settings.h"

GameSession::GameSession() = default;

GameSession::~GameSession() {
  if (m_engine) m_engine->SendApplicationQuit();
  m_engine.reset();
  // A clean exit keeps every write of the run.
  PlayerPrefs::Close();
}

bool GameSession::Start(const SessionConfig& config, std::string& error) {
  m_headless = config.headless;
  Application::SetHeadless(config.headless);
  Application::ResetQuit();
  if (!config.dataDir.empty()) Paths::SetDataDir(config.dataDir);
  Settings::Load();
  PlayerPrefs::Open(Paths::DataDir());
  Random::InitState(config.seed);
  Time::SetTimeScale(1);
  if (config.headless) {
    auto clock = std::make_unique<ManualClock>();
    m_manualClock = clock.get();
    m_engine = std::make_unique<Engine>(std::move(clock));
  } else {
    m_engine = std::make_unique<Engine>(std::make_unique<RealClock>());
  }
  // The frame's systems exist before any object does, so none is created in the middle of a
  // frame's walk over them.
  m_engine->GetSystem<InputSystem>();
  RenderSystem& render = m_engine->GetSystem<RenderSystem>();
  render.SetDevice(config.device);
  SceneManager::LoadRegistry();
  if (config.startScene < 0) return true;
  return SceneManager::LoadSceneNow(config.startScene, error);
}

void GameSession::Step(double seconds) {
  if (m_manualClock) m_manualClock->Advance(seconds);
  m_engine->Frame();
}
