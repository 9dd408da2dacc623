#pragma once
// The player's coins: one whole number in the secure store ("coins", 3000 for a new player),
// and the shop tab to open next ("tab"). Every coin change goes through here; screens that show
// the balance listen to onBalanceChanged.

#include <functional>
#include "platform/core/assets.h"

#include "platform/core/callback.h"
#include "platform/core/coroutine.h"
#include "platform/core/scene.h"

class CurrencyController {
 public:
  static constexpr int DEFAULT_CURRENCY = 3000;
  /// Credits stop here (and a credit never takes the balance below 0): the balance saturates.
  static constexpr int kMaxBalance = 2147483647;

  /// Raised after every credit and every successful debit.
  static inline Callback<> onBalanceChanged;
  /// Raised after every credit with the amount (also a negative one).
  static inline Callback<int> onBallanceIncreased;

  static int GetBalance();
  /// Stores the balance and flushes the store to disk at once; raises nothing.
  static void SetBalance(int value);
  /// Adds `value` (negative spends, unchecked), saturating at 0 and kMaxBalance, then raises
  /// both notifications.
  static void CreditBalance(int value);
  /// Spends `value` unless the balance would go below 0; true when it did.
  static bool DebitBalance(int value);
  // Coins promised but not yet counted in. A reward is decided at one moment and counted into
  // the balance a few coins at a time a little later, so that every balance on screen ticks up;
  // a player who leaves the screen (or a game that is killed) in between must still get it.
  // Owe() records the promise in the store; CreditOwed() moves coins from it into the balance in
  // the same save; SettleOwed() pays whatever is left at once (every scene controller does so
  // when it wakes, so a promise never outlives the screen that made it by more than a load).

  /// Coins promised and not yet credited (never negative).
  static int GetOwed();
  /// Adds `amount` (>= 0) to the promised coins and saves at once.
  static void Owe(int amount);
  /// Credits up to `amount` of the promised coins (never more than is owed) and raises the
  /// balance notifications; returns what it credited.
  static int CreditOwed(int amount);
  /// Credits everything still owed in one step; returns it.
  static int SettleOwed();

  /// The count-up every screen shows coins arriving with: after `delay` seconds of real time,
  /// `total` coins in steps of a tenth (at least one coin), one step every 0.03 s of real time,
  /// each step handed to `credit` (by default CreditOwed: the coins were promised with Owe).
  /// A screen starts it on itself, so that it ends with the screen; whatever it has not counted
  /// by then is still owed, and SettleOwed pays it.
  static Coroutine CountIn(
      float delay, int total,
      std::function<void(int step)> credit = [](int step) { CreditOwed(step); });

  static int GetTabShop();
  static void SetTabShop(int value);
};
