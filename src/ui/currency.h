#pragma once
// The player's coins: one whole number in the secure store ("coins", 3000 for a new player),
// and the shop tab to open next ("tab"). Every coin change goes through here; screens that show
// the balance listen to onBalanceChanged.

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/scene.h"

class CurrencyController {
 public:
  static constexpr int DEFAULT_CURRENCY = 3000;

  /// Raised after every credit and every successful debit.
  static inline Callback<> onBalanceChanged;
  /// Raised after every credit with the amount (also a negative one).
  static inline Callback<int> onBallanceIncreased;

  static int GetBalance();
  /// Stores the balance and flushes the store to disk at once; raises nothing.
  static void SetBalance(int value);
  /// Adds `value` (negative spends, unchecked), then raises both notifications.
  static void CreditBalance(int value);
  /// Spends `value` unless the balance would go below 0; true when it did.
  static bool DebitBalance(int value);
  static int GetTabShop();
  static void SetTabShop(int value);
};
