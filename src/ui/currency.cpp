/*
 * Keeps the coin balance and the shop tab in CPlayerPrefs with no copy in memory: a credit or
 * debit reads the stored number, stores and saves the new one, and only then tells the listeners.
 */
#include "ui/currency.h"

#include "level/secure_prefs.h"

int CurrencyController::GetBalance() {
  return CPlayerPrefs::GetInt(PrefKeys::CURRENCY, DEFAULT_CURRENCY);
}

void CurrencyController::SetBalance(int value) {
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY, value);
  CPlayerPrefs::Save();
}

void CurrencyController::CreditBalance(int value) {
  // Wrapping keeps an absurd credit from being undefined behaviour; callers check prices first.
  SetBalance(static_cast<int>(static_cast<uint32_t>(GetBalance()) + static_cast<uint32_t>(value)));
  // Raised once the new balance is stored, so a listener that calls GetBalance reads the new
  // number.
  onBalanceChanged.Invoke();
  onBallanceIncreased.Invoke(value);
}

bool CurrencyController::DebitBalance(int value) {
  // Worked out in 64 bits so that the subtraction cannot overflow. With 3000 coins a price of 3000
  // leaves 0 and passes; 3001 gives -1 and nothing is stored or raised.
  const int64_t left = static_cast<int64_t>(GetBalance()) - value;
  if (left < 0) return false;
  SetBalance(static_cast<int>(left));
  onBalanceChanged.Invoke();
  return true;
}

int CurrencyController::GetTabShop() {
  return CPlayerPrefs::GetInt(PrefKeys::CURRENCY_TAB, 0);
}

void CurrencyController::SetTabShop(int value) {
  CPlayerPrefs::SetInt(PrefKeys::CURRENCY_TAB, value);
}
