#include "app/game_session.h"

#include "state/currency.h"
#include "state/pack_order.h"
#include "state/progress.h"
#include "state/records_ahead.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"

#include "platform/ads/sandbox.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/core/settings.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"
#include "platform/ui/input.h"
#include "widgets/dialog.h"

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
  Application::SetInternetReachable(true);
  if (!config.dataDir.empty()) Paths::SetDataDir(config.dataDir);
  // Without its settings (the save format's constants among them) the game cannot read saves.
  if (!Settings::Load()) {
    error = Settings::LoadError();
    return false;
  }
  // The sandbox ad networks start each run afresh, with this run's settings.
  AdSandbox::Reset();
  PlayerPrefs::Open(Paths::DataDir());
  // The game's own records are always encrypted, whichever scene reads them first.
  CPlayerPrefs::useRijndael(true);
  // A save from a build with the levels in another order: each level's records go with it,
  // before anything reads them.
  PackOrder::MigrateSave();
  // A first start speaks the device's language when the game has it; the options' language
  // index follows, so its next and previous buttons step from there.
  if (const auto chosen = Localization::ChooseAtFirstStart(
          config.systemLocale ? Localization::CodeOfLocale(*config.systemLocale)
                              : Localization::SystemLocale())) {
    if (const int index = OptionDialog::IndexOf(*chosen); index >= 0)
      LevelController::SetLanguage(index);
  }
  if (!Localization::UseForThisRun(config.language)) {
    error = "no texts for language '" + config.language + "'";
    return false;
  }
  // Each record's cipher takes about a millisecond to derive, on purpose; those of the records
  // the start-up scene reads and writes before its first frame, and those of the map it opens
  // at once, are derived on workers while the scenes load.
  if (config.startScene == kStartScene) {
    RecordsAhead::ForScene(kStartScene);
    RecordsAhead::ForScene(kMenuScene);
  }
  // Coins a killed run had promised and not yet counted in.
  if (const int owed = CurrencyController::SettleOwed())
    Debug::Log("COINS: " + std::to_string(owed) + " coins promised by the last run credited");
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
  if (config.headless && config.screenWidth > 0 && config.screenHeight > 0)
    Screen::SetResolution(config.screenWidth, config.screenHeight, false);
  Screen::SetSafeAreaInsets(config.safeArea);
  SceneManager::LoadRegistry();
  if (config.startScene < 0) return true;
  return SceneManager::LoadSceneNow(config.startScene, error);
}

void GameSession::SetPaused(bool paused) {
  if (!m_engine || paused == m_paused) return;
  m_paused = paused;
  m_engine->SendApplicationPause(paused);
}

void GameSession::Step(double seconds) {
  if (m_manualClock) m_manualClock->Advance(seconds);
  m_engine->Frame();
}
