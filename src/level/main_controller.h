#pragma once
// Scene controllers: the common base, the game scene's controller (one level attempt: level
// load, win and loss, stars, the completion dialog) and the persistent-services object.

#include <string>
#include <vector>

#include "feedback/music.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "play/attacks.h"
#include "play/level_link.h"
#include "widgets/coin_take_controller.h"

class CProgress;
class CreateLevelAnim;
class GrenadeController;

/// The base of every scene controller.
class BaseController : public Component {
 public:
  /// Template of the persistent-services object (made once, survives scene loads).
  const Template* donotDestroyOnLoad = nullptr;
  /// The scene's name; keys the scene-entry counter.
  std::string sceneName;
  Music::Type music = Music::Type::None;
  int numofEnterScene = 0;

  template <class T>
  static void BindBase(Binder<T>& b) {
    b.Field("donotDestroyOnLoad", &BaseController::donotDestroyOnLoad);
    b.Field("sceneName", &BaseController::sceneName);
    b.Field("music", &BaseController::music);
  }
  static void Bind(Binder<BaseController>& b) { BindBase(b); }

  void Awake() override;
  void Start() override;
  /// Flushes the save store (the app goes to the background, loses focus or comes back).
  void OnApplicationPause(bool paused) override;
  /// Flushes the save store: the scene is being left.
  void OnDestroy() override;
};

/// A scene that needs only the base behaviour.
class HomeController : public BaseController {
 public:
  static void Bind(Binder<HomeController>& b) { BindBase(b); }
};

/// The persistent-services object: the first one made lives on, later copies destroy themselves.
class DonotDestroyOnLoad : public Component {
 public:
  static inline DonotDestroyOnLoad* instance = nullptr;
  void Awake() override;
  void OnDestroy() override;
};

class MainController : public BaseController, public CoinScreen, public LevelLink {
 public:
  enum class Status { Playing = 0, Completed = 1 };

  static inline MainController* instance = nullptr;

  /// Receives the attempt's GrenadeController at level load.
  Ref<GameObject> grenadeControllerObject;
  Ref<CProgress> progress;
  Ref<GrenadeController> GrenadeManager;
  Attacks attacks;
  int level = 1;
  bool isWin = false;
  Status status = Status::Playing;
  int numStars = 0;
  int _score = 0;
  bool isGameOver = false;

  static void Bind(Binder<MainController>& b);

  /// Loads the current level's definition and places the thrower.
  void LoadLevel();
  /// Decides win, loss or nothing after an explosive has finished.
  void CheckWon() override;
  /// Declares the attempt won. The leftover-grenade bonus is added by the first call only;
  /// after the completion step the call does nothing.
  void Won() override;
  /// Declares the attempt lost (nothing after the completion step).
  void Lose();
  /// The completion step, once per attempt, 2 s of game time after the first Won or Lose:
  /// stars, high score, dialog.
  void OnComplete();
  /// Credits `coins` in about ten steps, starting `time` seconds of real time from now.
  void PlusCoin(float time, int coins);

  CProgress* ScoreMeter() const override { return progress.get(); }
  /// True once the level intro has shown the level's objects (at once in a scene without one).
  bool LevelShown() const override;

  void Thrown(int angle, float length) override;

  // What a kill's flying coin asks of the game scene. A player's own level pays nothing: coins
  // are earned on the game's levels, not on levels anyone can make easy.
  bool PaysKills() const override { return !isWin && !m_playerLevel; }
  void PlusCoin(float delay, float amount) override { PlusCoin(delay, static_cast<int>(amount)); }

  /// True when the level definition failed to load (the error is in loadError()).
  bool levelFailed() const { return !m_loadError.empty(); }
  const std::string& loadError() const { return m_loadError; }
  /// Stars for `reachedTargets` (GetReachedTarget) and `secondsLeft`; `current` when unchanged.
  static int StarsFor(int reachedTargets, int secondsLeft, int current);

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  /// True while the attempt plays a player level (PlayerPlay's session), not the game's own.
  bool playsPlayerLevel() const { return m_playerLevel; }
  /// The throws made so far in this attempt, as a stored solution replays them.
  const std::vector<Attack>& throwsMade() const { return m_throws; }

 private:
  Coroutine AddCoins(float time, int coins);
  void ScheduleCompletion();
  std::string m_loadError;
  bool m_playerLevel = false;
  bool m_testPlay = false;
  std::vector<Attack> m_throws;
  // When the thrower was last seen ready with a grenade in hand (game seconds; < 0: not ready),
  // and the game time of the last frame, so a throw's wait is measured as a replay makes it.
  double m_readySince = -1;
  double m_lastFrameTime = 0;
  bool m_wonDeclared = false;
  bool m_completionScheduled = false;
  // The scene's level intro, looked up on the first question.
  mutable bool m_introLooked = false;
  mutable bool m_hasIntro = false;
  mutable Ref<CreateLevelAnim> m_intro;
};
