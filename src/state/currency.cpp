/*
 * Keeps the coin balance and the promised coins as two entries of the secure store. Credits and
 * debits are saved through SetBalance before listeners are told, so a listener reads the new
 * balance. Promises made with Owe are paid by CreditOwed, in steps from CountIn by default or at
 * once from SettleOwed.
 */
#include "state/currency.h"

#include <algorithm>
#include <cstdint>

#include "state/secure_prefs.h"

namespace {
// Takes the sum in 64 bits so it can be clamped before narrowing: 2147483000 + 1000 gives
// 2147483647.
int Saturated(int64_t coins) {
  return static_cast<int>(std::clamp<int64_t>(coins, 0, CurrencyController::kMaxBalance));
}
}  // namespace

int CurrencyController::GetBalance() {
  return CPlayerPrefs::GetInt(PrefKeys::CURRENCY, DEFAULT_CURRENCY);
}

void CurrencyController::SetBalance(int value) {
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY, value);
  CPlayerPrefs::Save();
}

void CurrencyController::CreditBalance(int value) {
  // A balance at the top stays there: wrapping would turn a rich player's coins negative.
  SetBalance(Saturated(static_cast<int64_t>(GetBalance()) + value));
  onBalanceChanged.Invoke();
  onBallanceIncreased.Invoke(value);
}

bool CurrencyController::DebitBalance(int value) {
  const int64_t left = static_cast<int64_t>(GetBalance()) - value;
  if (left < 0) return false;
  SetBalance(static_cast<int>(left));
  onBalanceChanged.Invoke();
  return true;
}

int CurrencyController::GetOwed() {
  return std::max(0, CPlayerPrefs::GetInt(PrefKeys::CURRENCY_OWED, 0));
}

void CurrencyController::Owe(int amount) {
  if (amount <= 0) return;
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY_OWED,
                       Saturated(static_cast<int64_t>(GetOwed()) + amount));
  CPlayerPrefs::Save();
}

int CurrencyController::CreditOwed(int amount) {
  const int owed = GetOwed();
  // A negative amount counts as 0 and a large one stops at the debt: 10 asked with 7 owed pays 7.
  const int paid = std::min(std::max(amount, 0), owed);
  if (paid == 0) return 0;
  // One save carries both entries, so a killed game has either both or neither.
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY_OWED, owed - paid);
  CreditBalance(paid);
  return paid;
}

int CurrencyController::SettleOwed() {
  return CreditOwed(GetOwed());
}

int CurrencyController::GetTabShop() {
  return CPlayerPrefs::GetInt(PrefKeys::CURRENCY_TAB, 0);
}

// Makes no Save call of its own, unlike SetBalance.
void CurrencyController::SetTabShop(int value) {
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY_TAB, value);
}

Coroutine CurrencyController::CountIn(float delay, int total,
                                      std::function<void(int step)> credit) {
  co_await WaitForSecondsRealtime{delay};
  const int step = std::max(1, total / 10);
  // The last step is cut to what remains: a total of 25 gives twelve steps of 2, then 1.
  for (int counted = 0; counted < total;) {
    const int add = std::min(step, total - counted);
    credit(add);
    counted += add;
    co_await WaitForSecondsRealtime{0.03f};
  }
}
