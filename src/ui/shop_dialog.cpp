#include "ui/shop_dialog.h"

#include "feedback/toast.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/localization.h"
#include "state/currency.h"
#include "state/progress.h"
#include "ui/shop_controller.h"

REGISTER_COMPONENT(ShopDialog);

ShopDialog::ShopDialog() {
  RegisterFloatCall("OnBuyBoosterClick",
                    [this](float id) { OnBuyBoosterClick(static_cast<int>(id)); });
  RegisterFloatCall("OnBuyRubyClick", [this](float id) { OnBuyRubyClick(static_cast<int>(id)); });
}

void ShopDialog::Bind(Binder<ShopDialog>& b) {
  b.template Inherit<Dialog>();
  b.Field("tabs", &ShopDialog::tabs);
}

void ShopDialog::Awake() {
  // Only the instance: the animator is laid out with the dialog.
  instance = this;
}

void ShopDialog::Start() {
  Time::SetTimeScale(0);
}

void ShopDialog::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void ShopDialog::OnBuyBoosterClick(int boosterID) {
  if (boosterID < 0 || boosterID >= static_cast<int>(BOOSTER_NUMBERS.size())) return;
  if (CurrencyController::GetBalance() < BOOSTER_PRICE) {
    if (Toast::instance) Toast::instance->ShowMessage(Localization::Get(kNotEnough), 1, 30);
    if (TabBehaviour* t = tabs.get()) t->SetCurrentTab(1);
    return;
  }
  Tossa::Utils::ChangeBoosterNumber(boosterID, BOOSTER_NUMBERS[static_cast<size_t>(boosterID)]);
  // The count and the debit reach the disk in the same save.
  CurrencyController::CreditBalance(-BOOSTER_PRICE);
}

void ShopDialog::OnBuyRubyClick(int rubyID) {
  Debug::Log("SHOP: coin button " + std::to_string(rubyID) +
             " credits nothing; coins are sold on the shop's Coins tab");
}
