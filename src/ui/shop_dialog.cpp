/*
 * Sells booster items over a frozen level, one purchase per dialog. Awake stops game time and
 * publishes the instance; a valid, affordable tap then changes the booster counts, debits the
 * price and closes the dialog. m_bought is never reset here, so another purchase needs a new
 * dialog object.
 */
#include "ui/shop_dialog.h"

#include <array>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "state/booster_catalogue.h"
#include "state/currency.h"
#include "state/progress.h"

REGISTER_COMPONENT(ShopDialog);

ShopDialog::ShopDialog() {
  RegisterFloatCall("OnBuyBoosterClick",
                    [this](float id) { OnBuyBoosterClick(static_cast<int>(id)); });
  RegisterFloatCall("OnBuyRubyClick", [this](float id) { OnBuyRubyClick(static_cast<int>(id)); });
}

void ShopDialog::Bind(Binder<ShopDialog>& b) {
  b.template Inherit<Dialog>();
  b.Field("notEnough", &ShopDialog::notEnough);
}

void ShopDialog::Awake() {
  Dialog::Awake();
  instance = this;
  // Frozen from the frame it is made: not one step of the level runs behind the shop.
  Time::SetTimeScale(0);
}

void ShopDialog::Start() {
  // Set again in case other code changed the time scale between Awake and Start.
  Time::SetTimeScale(0);
}

void ShopDialog::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ShopDialog::OnBuyBoosterClick(int item) {
  // isShowing rejects taps while the dialog is not up, and m_bought rejects those that follow a
  // purchase.
  if (m_bought || !isShowing) return;
  const int items = static_cast<int>(BoosterCatalogue::kPrice.size());
  if (item < 0 || item >= items) return;
  PlayClick();
  const int price = BoosterCatalogue::kPrice[static_cast<size_t>(item)];
  if (CurrencyController::GetBalance() < price) {
    if (GameObject* line = notEnough.get()) line->SetActive(true);
    return;
  }
  // Set only after the price check, so a refused tap leaves the dialog open for a cheaper item.
  m_bought = true;
  const std::array<int, 3> contents = BoosterCatalogue::Contents(item);
  for (int id = 0; id < 3; ++id)
    if (contents[static_cast<size_t>(id)] > 0)
      Tossa::Utils::ChangeBoosterNumber(id, contents[static_cast<size_t>(id)]);
  // The counts and the debit reach the disk in the same save.
  CurrencyController::CreditBalance(-price);
  Debug::Log("SHOP: bought booster item " + std::to_string(item) + " in the level for " +
             std::to_string(price));
  Close();
}

void ShopDialog::OnBuyRubyClick(int rubyID) {
  Debug::Log("SHOP: coin button " + std::to_string(rubyID) +
             " credits nothing; coins are sold on the shop's Coins tab");
}
