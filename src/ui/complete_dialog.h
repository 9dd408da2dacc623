#pragma once
// CompleteDialog: the dialog that ends a level attempt. The game scene controller fills in the
// outcome (numStars, score, isWin) before showing it; everything starts when the dialog first
// runs.
//
// A win plays the victory presentation (the character in its skin playing "win", the panel
// shaking, the victory effect, the stars popping one after another, the score counting up),
// pays the level's coin reward, offers a rewarded video that multiplies it ("X2 PRIZE" to
// "X4 PRIZE") and, on every tenth level, asks the player to rate the game. A loss shows the
// "lose" presentation only. The menu button leaves for the level map through an interstitial and
// moves the current level on; the next-level button (ButtonNext) and the replay button sit on the
// same layout. The back key never closes it.
//
// Money moves exactly once. The reward is decided once per dialog, as the attempt completes (when
// the dialog is handed the result, before its first frame), and in the same save as the level's
// played mark and best stars it is promised to the player (CurrencyController::Owe);
// the coin that flies carries that amount and its count-up credits from the promise. A player
// who leaves during the count-up, or a game killed then, still gets the rest: the next scene
// controller to wake settles what is owed. The bonus video pays once per win, however often the
// network reports it: once it has paid, its button goes; one tap (or a double tap) starts at most
// one video; a bonus granted after the dialog has gone is credited at once.
//
// Clocks: every wait of the presentation and of the count-ups is real time; the coin flight and
// the effects run on game time. Sequences belong to the dialog and stop with it.
//
// Its animator is part of its layout: unlike other dialogs it does not look one up on its own
// object when it wakes.

#include <memory>
#include <vector>

#include "level/attempt_result.h"
#include "platform/core/assets.h"
#include "widgets/coin_take_controller.h"
#include "widgets/dialog.h"
#include "widgets/rewarded_offer.h"

class Animator;
class Button;
class Image;
class Skeleton;
class SkeletonGraphic;
class Text;
struct Sprite;

class CompleteDialog : public Dialog, public CoinScreen, public AttemptResultScreen {
 public:
  /// Full rewards are drawn from these ranges (whole coins, both ends included).
  static constexpr int kReward1Min = 100, kReward1Max = 200;
  static constexpr int kReward2Min = 200, kReward2Max = 400;
  static constexpr int kReward3Min = 600, kReward3Max = 800;
  /// Every tenth level asks for a rating, at most once per this many seconds after a "later".
  static constexpr double kAskRateAgain = 1800;

  CompleteDialog();

  /// The live complete dialog; null when none.
  static inline CompleteDialog* instance = nullptr;

  // Layout.
  Ref<SkeletonGraphic> skeletonAnimation;
  /// The star row; triggers "one", "two", "three".
  Ref<Animator> starsAnim;
  /// The score label; trigger "animate" when the count-up ends.
  Ref<Animator> scoreAnim;
  /// Where coins appear: [0] the level reward, [1] the video bonus.
  std::vector<Ref<GameObject>> coinsPos;
  Ref<Text> scoreText;
  Ref<Text> _objectDestroy;
  Ref<Text> _GrenadeCount;
  Ref<Text> _time;
  Ref<GameObject> complete;
  Ref<GameObject> fail;
  Ref<Image> _BGSprite;
  std::vector<const Sprite*> _spriteBG;
  /// Where the three star effects appear, left to right.
  std::vector<Ref<GameObject>> starHidden;
  Ref<Text> _coinX2;
  Ref<Text> _x2;
  /// The bonus-video button: pressable once there is a bonus to win.
  Ref<Button> videoButton;
  /// The coin that flies when the game scene's HUD offers none.
  const Template* coinTemplate = nullptr;
  float shakeAmount = 0.1f;
  float shakeDuration = 1;
  /// Reference pixels per world unit, for the panel shake.
  float pixelsPerUnit = 60;

  // Set by the caller.
  int numStars = 0;
  int score = 0;
  bool isWin = false;

  // State.
  /// The amount the next coin carries (the reward, then the bonus).
  float coins = 0;
  /// The bonus one granted video pays; 0 until the reward is known.
  float coinsPlus = 0;
  int currentlevel = 0;
  float _coinsVsStar1 = 0, _coinsVsStar2 = 0, _coinsVsStar3 = 0;
  /// The reward actually paid for this win.
  float _coins = 0;
  Skeleton* skeleton = nullptr;

  static void Bind(Binder<CompleteDialog>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// The menu button: interstitial, then GotoMenu.
  void MenuClick();
  /// The bonus-video button.
  void WatchVideoX2();
  /// Counts `amount` (its whole part) into the balance from what was promised, in about ten
  /// steps, starting `delay` seconds of real time from now.
  void PlusCoin(float delay, float amount) override;
  /// Takes the outcome; a win's reward, stars and played mark are decided and saved at once.
  void SetResult(const AttemptResult& result) override;
  /// Moves the current (and unlocked) level on, closes and loads the level map.
  /// Leaves for the shop (its back button then returns to the map), moving the level on first.
  void ShopClick();
  void GotoMenu();
  /// The current and unlocked level move on past the level just played (Menu and Shop).
  void MoveLevelOn();

  /// The reward for `stars` on a level in the given state, from the three drawn rewards.
  static float RewardFor(int stars, bool played, int best, float r1, float r2, float r3);
  /// True once every timed sequence, coin and count-up of the dialog is over.
  bool IsSettled() const;

 private:
  Coroutine StarAnimation();
  Coroutine ScoreAnimation();
  Coroutine ShowRate();
  Coroutine InstantiateCoinADD(float wait, int anchor, float amount);
  Coroutine AddCoins(float delay, float amount);
  void DrawRewards();
  void DecideReward();
  void PlusCoins();
  void PlusCoinWithStar(float amount, float wait);
  void ShowX2Coins(float reward);
  void OnBonusGranted();
  void Spawn(const Template* effect, GameObject* at);
  void ShowForPlayerLevel();
  void playStartSound();

  struct Shared {
    float bonus = 0;
  };
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  bool m_rewardsDrawn = false;
  bool m_rewardDecided = false;
  bool m_rewardShown = false;
  bool m_bonusPaid = false;
  /// The prize video: one at a time, paid once.
  RewardedOffer m_video;
  bool m_leaving = false;
  int m_busy = 0;
};
