#pragma once
// CoinTakeController: the coin that flies. A small object showing an amount appears where coins
// were earned, flies to the coin counter of its screen and has the amount counted into the coin
// balance there, so every balance label ticks up with it.
//
// One template serves three screens, each of which registers itself as a CoinScreen while it
// can count coins in, and the coin decides which by what it finds when it first runs:
//  a. the level-complete dialog (CoinTakeController::dialog, while an object tagged
//     "CompleteDialog" is up): flies to "IconCoin" and the dialog counts the amount in;
//  b. the shop (CoinTakeController::shop): flies to "CoinsTextPos" and the shop counts it in;
//  c. the game scene during play (CoinTakeController::game, while its attempt pays for kills):
//     a kill pays a random 20 to 50 coins, flies to "CoinsPos" and the game scene counts them in.
// The coin knows the screens only through that interface, so the play code that drops coins
// and the screens that count them stay in their own layers.
//
// Money moves exactly once. A screen that spawns a coin for an amount it has already promised
// (CurrencyController::Owe) hands that amount to the coin with Carry(): the coin then shows and
// counts exactly that, whatever the screen's own `coins` holds by the time it lands. A coin that
// carries nothing (the coins of a kill) counts in only through case c: a kill made while a dialog
// is up does not count the dialog's reward a second time.
//
// The coin lives in screen space: when it first runs it joins the root canvas of the object it
// flies to, at the screen point it was spawned at, so it draws over that screen (a dialog's coin
// over the dialog). Clocks: its tweens and its own destruction run on game time; the count-in
// that it starts runs on the screen's controller in real time and outlives the coin.

#include <functional>

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

class Skeleton;
class SkeletonGraphic;

/// A screen that counts coins in.
class CoinScreen {
 public:
  virtual ~CoinScreen() = default;
  /// The amount a coin that carries none shows and counts (the shop's).
  virtual float CoinsToCount() const { return 0; }
  /// Whether a coin that carries nothing (a kill's) is counted in here now (the game scene's,
  /// until its attempt is won).
  virtual bool PaysKills() const { return false; }
  /// Counts `amount` into the balance after `delay` seconds of real time.
  virtual void PlusCoin(float delay, float amount) = 0;
};

class CoinTakeController : public Component {
 public:
  /// Names of the objects the coin flies to on each screen.
  static constexpr const char* kDialogTarget = "IconCoin";
  static constexpr const char* kShopTarget = "CoinsTextPos";
  static constexpr const char* kGameTarget = "CoinsPos";
  /// Coins of a kill made during play, both ends included.
  static constexpr int kKillCoinsMin = 20;
  static constexpr int kKillCoinsMax = 50;
  /// How long the coin stays after the end of its flight, seconds.
  static constexpr float kLinger = 0.467f;

  /// The screens while they are open (each sets and clears its own slot).
  static inline CoinScreen* dialog = nullptr;
  static inline CoinScreen* shop = nullptr;
  static inline CoinScreen* game = nullptr;
  /// The tag of the level-complete dialog's object: its coins fly there only while it is up.
  static constexpr const char* kDialogTag = "CompleteDialog";

  /// The first skeleton among the children (animations "start" and "end"), taken on waking.
  Ref<SkeletonGraphic> skeletonAnimation;
  Skeleton* skeleton = nullptr;
  /// Seconds before the coin leaves, and of its flight (game time).
  float delay = 0.7f;
  float duration = 0.4f;

  /// A coin from `coinTemplate` appearing at `screenPoint` (reference pixels, origin top left).
  static CoinTakeController* Spawn(const Template* coinTemplate, Vector2 screenPoint);
  /// The same at a point of the world, seen through the main camera.
  static CoinTakeController* SpawnAtWorld(const Template* coinTemplate, Vector3 worldPoint);

  /// The amount this coin shows and counts in, decided (and promised) by the screen that made it.
  void Carry(float amount);
  bool carries() const { return m_carries; }
  float amount() const { return m_amount; }
  /// Which screen the coin found when it first ran: 'a', 'b', 'c', or 0 for none.
  char screen() const { return m_screen; }

  /// Shows `amount`, shrinks, then flies to `target` and calls Finish on landing.
  void Fly(GameObject* target, float amount);
  /// The landing: the coin sound and the "end" animation.
  void Finish();

  static void Bind(Binder<CoinTakeController>& b);
  void Awake() override;
  void Start() override;

 private:
  void JoinCanvasOf(GameObject* target);
  float Total() const { return delay + duration; }

  Vector2 m_spawnPoint;
  bool m_carries = false;
  float m_amount = 0;
  char m_screen = 0;
};
