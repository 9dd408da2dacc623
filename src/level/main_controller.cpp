#include "level/main_controller.h"

#include <algorithm>
#include <cmath>

#include "feedback/sound.h"
#include "feedback/toast.h"
#include "level/attempt_result.h"
#include "level/level_intro.h"
#include "level/mono_utils.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "level/timer.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "platform/physics/physics.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/game_state.h"
#include "play/grenade.h"
#include "play/score_meter.h"
#include "play/score_number.h"
#include "play/thrower.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/scenes.h"
#include "state/secure_prefs.h"
#include "widgets/dialog.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(HomeController);
REGISTER_COMPONENT(DonotDestroyOnLoad);
REGISTER_COMPONENT(MainController);

namespace {
// Seconds of game time from the end of an attempt to its completion step.
constexpr float kCompletionDelay = 2;
}  // namespace

// --- BaseController ------------------------------------------------------------------------------

void BaseController::Awake() {
  if (!DonotDestroyOnLoad::instance && donotDestroyOnLoad) Instantiate(donotDestroyOnLoad);
  CPlayerPrefs::useRijndael(true);
  numofEnterScene = CUtils::IncreaseNumofEnterScene(sceneName);
}

void BaseController::Start() {
  CPlayerPrefs::Save();
  if (Music::instance) Music::instance->Play(music);
  // Saved data that could not be read has been set aside and reset: the player hears of it
  // once, on the next screen that opens.
  if (CPlayerPrefs::TakeDamageNotice()) {
    if (!Toast::instance)
      if (const Template* tmpl = Assets::LoadTemplate("Toast")) Instantiate(tmpl);
    if (Toast::instance) Toast::instance->ShowMessage(Localization::Get("save.damaged"), 3, 30);
  }
}

void BaseController::OnApplicationPause(bool) {
  Debug::Log("On Application Pause");
  CPlayerPrefs::Save();
}

void BaseController::OnDestroy() {
  // The scene is changing (or the game closing): what it wrote goes to disk now, not at exit.
  CPlayerPrefs::Save();
}

// --- DonotDestroyOnLoad --------------------------------------------------------------------------

void DonotDestroyOnLoad::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance != this) {
    Destroy(gameObject());
  }
  DontDestroyOnLoad(gameObject());
}

void DonotDestroyOnLoad::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// --- MainController ------------------------------------------------------------------------------

void MainController::Bind(Binder<MainController>& b) {
  BindBase(b);
  b.Field("grenadeControllerObject", &MainController::grenadeControllerObject);
  b.Field("progress", &MainController::progress);
}

void MainController::Awake() {
  BaseController::Awake();
  instance = this;
  LevelLink::instance = this;
  CoinTakeController::game = this;
  // Blasts in a level reach what an earlier blast of the same frame has just broken (a chain
  // through a box that goes at the end of the frame). Every query of the level, the enemies'
  // danger watch too, sees the world that way from the start, not only after the first blast.
  Physics2D::SetQueriesHitDestroying(true);
}

void MainController::OnDestroy() {
  if (instance == this) {
    instance = nullptr;
    Physics2D::SetQueriesHitDestroying(false);
  }
  if (LevelLink::instance == this) LevelLink::instance = nullptr;
  if (m_playerLevel) PauseDialog::leaveLevel = nullptr;
  if (CoinTakeController::game == this) CoinTakeController::game = nullptr;
  // Kill coins still counting in when the player leaves the level are paid in full.
  CurrencyController::SettleOwed();
  if (GrenadeController::attacks == &attacks) GrenadeController::attacks = nullptr;
  if (ShootScripts::attacks == &attacks) ShootScripts::attacks = nullptr;
  // Last, so that what was settled above is saved with the rest.
  BaseController::OnDestroy();
}

void MainController::Start() {
  BaseController::Start();
  LoadLevel();
  if (levelFailed()) {
    // The player goes back to the level map (or the screen a player level was opened from); a
    // headless run reports the error instead.
    if (!Application::isHeadless()) {
      const int back = PlayerPlay::Current() ? PlayerPlay::Current()->returnScene : kMenuScene;
      PlayerPlay::End();
      SceneManager::LoadScene(back);
    }
    return;
  }
  // A test-play proves the level as a new player would win it: with the level's grenades alone,
  // no booster (a rocket wins by itself, a magnet changes what a throw does).
  if (m_testPlay)
    if (GameObject* boosters = GameObject::Find("Boosters")) boosters->SetActive(false);
  GameState::Init();
  Timer::Schedule(this, 1, [this] {
    static const Music::Type kTracks[] = {Music::Type::Main1, Music::Type::Main1,
                                          Music::Type::Main3};
    music = kTracks[Random::Range(0, 3)];
    if (Music::instance) Music::instance->Play(music);
  });
  // A player level's attempts are not the game level's of the same number.
  if (!m_playerLevel) Tossa::Utils::IncreaseNumAttempts(level);
  // Phones kill games in the background without warning: the attempt counts from its start.
  CPlayerPrefs::Save();
}

void MainController::LoadLevel() {
  level = LevelController::GetCurrentLevel();
  const PlayerPlay::Session* session = PlayerPlay::Current();
  m_playerLevel = session != nullptr;
  m_testPlay = session && session->testPlay;
  if (m_playerLevel) PauseDialog::leaveLevel = [] { PlayerPlay::Leave(); };
  std::string error;
  auto loaded = session ? PlayerLevels::Load(session->path, error) : Attacks::Load(level, error);
  if (!loaded) {
    // A broken level never half-builds: the scene reports it and the app leaves for the map.
    m_loadError = error;
    Debug::LogError("LEVEL: " + error);
    return;
  }
  attacks = std::move(*loaded);
  MonoUtils* mono = MonoUtils::instance;
  if (!mono || mono->_grenadeFrefabs.empty()) {
    m_loadError = "LEVEL: the game scene has no grenade kinds";
    Debug::LogError(m_loadError);
    return;
  }
  mono->_grenadeFrefabs[0]._countGrena = attacks.GrenadeCount;
  if (!mono->_grenadeSelect.empty() && mono->_grenadeSelect[0]._textCount)
    mono->_grenadeSelect[0]._textCount->text = std::to_string(attacks.GrenadeCount);

  int id = PlayerPlay::CharacterID();
  if (id < 0 || id >= static_cast<int>(mono->_bodyHero.size()) ||
      !mono->_bodyHero[static_cast<size_t>(id)]) {
    Debug::LogWarning("LEVEL: no thrower for character " + std::to_string(id) + "; using 0");
    id = 0;
  }
  GameObject* body =
      mono->_bodyHero.empty() ? nullptr : Instantiate(mono->_bodyHero[static_cast<size_t>(id)]);
  ShootScripts* thrower = body ? body->GetComponentInChildren<ShootScripts>() : nullptr;
  if (!thrower) {
    m_loadError = "LEVEL: the thrower template has no ShootScripts";
    Debug::LogError(m_loadError);
    return;
  }
  thrower->characterID = id;
  thrower->_GrenadeCount = attacks.GrenadeCount;
  thrower->_eliminateCount = attacks.EliminateCount;
  thrower->_watchRight = attacks.watchRight;
  thrower->SetUp(attacks);
  GrenadeController::attacks = &attacks;
  ShootScripts::attacks = &attacks;
  // Its first run, next frame, spawns the level layout.
  if (grenadeControllerObject)
    GrenadeManager = grenadeControllerObject->AddComponent<GrenadeController>();
  if (progress) progress->maxProgress = static_cast<float>(attacks.score);
}

void MainController::Update() {
  // One back press is one action: while a dialog shows (or one took this press and closed at
  // once) it belongs to that dialog, so the press that closes the pause resumes play.
  DialogController* dialogs = DialogController::instance;
  if (Input::GetKeyDown(KeyCode::Escape) && status == Status::Playing && dialogs &&
      !dialogs->IsDialogShowing() && dialogs->TakeBackKey())
    dialogs->ShowDialog(DialogType::Pause, DialogShow::REPLACE_CURRENT);
  if (MonoUtils::instance && MonoUtils::instance->time == 0) Lose();
}

void MainController::LateUpdate() {
  // Seen after the frame's coroutines (a reload puts the next grenade in hand there), as a
  // scripted replay sees the frame before making its next throw.
  ShootScripts* thrower = ShootScripts::instance;
  const bool ready =
      thrower && thrower->TakesThrows() && thrower->slot._grenade && !thrower->slot._grenade->shoot;
  if (!ready)
    m_readySince = -1;
  else if (m_readySince < 0)
    m_readySince = Time::timeAsDouble();
  m_lastFrameTime = Time::timeAsDouble();
}

void MainController::Thrown(int angle, float length) {
  // The wait a replay makes before this throw: from the frame the grenade was first ready to
  // the frame before the one that threw, less half a frame so that rounding can never push the
  // replayed throw a frame later.
  double wait = m_readySince < 0 ? 0 : m_lastFrameTime - m_readySince - 1.0 / 120;
  wait = std::max(0.0, std::round(wait * 1000) / 1000);
  m_throws.push_back({static_cast<float>(angle), length, static_cast<float>(wait)});
  m_readySince = -1;
}

bool MainController::LevelShown() const {
  if (!m_introLooked) {
    m_introLooked = true;
    m_intro = FindObjectOfType<CreateLevelAnim>();
    m_hasIntro = m_intro != nullptr;
  }
  // An intro destroyed early shows nothing more to wait for.
  return !m_hasIntro || !m_intro || m_intro->revealed();
}

void MainController::CheckWon() {
  ShootScripts* thrower = ShootScripts::instance;
  MonoUtils* mono = MonoUtils::instance;
  if (!thrower) return;
  const int clock = mono ? mono->time : 1;
  if (thrower->_eliminateCount == 0 && clock != 0) {
    Won();
    if (mono) mono->isTime = false;
  } else if (thrower->_GrenadeCount + thrower->_GrenadeCountHero == 0 && !isGameOver) {
    isGameOver = true;
    Lose();
  }
}

void MainController::Won() {
  // Once the completion has run the result is settled: a blast after it changes nothing.
  if (status == Status::Completed) return;
  isWin = true;
  // A rocket, bomb or arrow box that finishes after the last kill finds the attempt won
  // already: the leftover grenades are counted once.
  if (m_wonDeclared) return;
  m_wonDeclared = true;
  if (ShootScripts* thrower = ShootScripts::instance) {
    const int left = thrower->_GrenadeCount + thrower->_GrenadeCountHero;
    if (left > 0 && ScoreNumber::instance) ScoreNumber::instance->AddScore(left * 1000);
  }
  ScheduleCompletion();
}

void MainController::Lose() {
  if (status == Status::Completed) return;
  isWin = false;
  if (ShootScripts::instance) ShootScripts::instance->ChangeWhenLose();
  ScheduleCompletion();
}

void MainController::ScheduleCompletion() {
  // Every end is declared with the same delay, so the first completion scheduled is the one
  // that runs; it reads whatever isWin holds by then.
  if (m_completionScheduled) return;
  m_completionScheduled = true;
  Invoke("OnComplete", kCompletionDelay, [this] { OnComplete(); });
}

int MainController::StarsFor(int r, int t, int current) {
  auto band = [t](int high, int mid, int low, int none) {
    if (t >= 121) return high;
    if (t >= 61) return mid;
    if (t >= 1) return low;
    return none;
  };
  switch (r) {
    case 3:
      return band(3, 2, 1, 1);
    case 2:
      return band(2, 2, 1, 1);
    case 1:
      return band(1, 1, 1, current);
    default:
      return current;
  }
}

void MainController::OnComplete() {
  if (status == Status::Completed) return;
  status = Status::Completed;
  const int r = progress ? progress->GetReachedTarget() : 1;
  const int t = MonoUtils::instance ? MonoUtils::instance->time : 0;
  numStars = StarsFor(r, t, numStars);
  const float current = progress ? progress->Current() : 0;
  // The attempt is over: its clock stands where it ended, and the dialog reads the time taken.
  if (MonoUtils::instance) MonoUtils::instance->isTime = false;
  if (isWin) {
    _score = static_cast<int>(current);
    if (const PlayerPlay::Session* session = PlayerPlay::Current()) {
      // A player level keeps its own best stars; the game's levels and their unlocks are
      // untouched. A test-play's winning throws are the level's proof, for the editor.
      PlayerLevels::RecordStars(session->path, numStars);
      if (session->testPlay) PlayerPlay::SetProof(m_throws);
    } else {
      // What a win earns is the player's from this moment: the next level opens now, not when
      // the player taps on, so quitting from the dialog loses nothing.
      LevelController::RecordWin(level, _score);
    }
    if (Sound::instance) Sound::instance->Play(Sound::Others::Win, 1);
  } else {
    if (Sound::instance) Sound::instance->Play(Sound::Others::Fail, 1);
  }
  DialogController* dialogs = DialogController::instance;
  Dialog* dialog = dialogs ? dialogs->GetDialog(DialogType::Complete) : nullptr;
  // The dialog decides the win's stars and coins as it is handed the result.
  if (auto* screen = dynamic_cast<AttemptResultScreen*>(dialog))
    screen->SetResult({.numStars = numStars, .score = static_cast<int>(current), .isWin = isWin});
  // The attempt's records are on disk before the dialog shows, so a game killed from here on
  // keeps them.
  CPlayerPrefs::Save();
  const PlayerPlay::Session* session = PlayerPlay::Current();
  Debug::Log(
      "LEVEL: " + (session ? session->path.filename().string() : "level " + std::to_string(level)) +
      (isWin ? " won" : " lost") + ", " + std::to_string(numStars) + " stars, score " +
      std::to_string(static_cast<int>(current)));
  if (dialog) dialogs->ShowDialog(dialog, DialogShow::REPLACE_CURRENT);
}

void MainController::PlusCoin(float time, int coins) {
  // Promised now, so leaving before the count-up is over loses nothing.
  CurrencyController::Owe(coins);
  StartCoroutine(AddCoins(time, coins));
}

Coroutine MainController::AddCoins(float time, int coins) {
  co_await CurrencyController::CountIn(time, coins);
}
