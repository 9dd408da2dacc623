/*
 * Carries the way into and out of the shop through stored progress: ButtonShop stores currentIndex
 * as the scene to return to and loads gotoIndex, and ButtonShopSound loads whatever scene is
 * stored when its back calls run.
 */
#include "ui/shop_buttons.h"

#include "state/currency.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(ButtonShop);
REGISTER_COMPONENT(ButtonShopSound);

ButtonShop::ButtonShop() {
  // The registered call passes a float, and the cast drops any fraction: 2.0 selects tab 2.
  RegisterFloatCall("Buy", [this](float i) { Buy(static_cast<int>(i)); });
}

void ButtonShop::Bind(Binder<ButtonShop>& b) {
  b.template Inherit<MyButton>();
  b.Field("gotoIndex", &ButtonShop::gotoIndex);
  b.Field("currentIndex", &ButtonShop::currentIndex);
  b.Field("useScreenFader", &ButtonShop::useScreenFader);
}

void ButtonShop::OnButtonClick() {
  MyButton::OnButtonClick();
  LevelController::SetSceneCurrent(currentIndex);
  // The return scene is flushed before the load starts, so it is already in the store when
  // ButtonShopSound reads it back.
  CPlayerPrefs::Save();
  CUtils::LoadScene(gotoIndex, useScreenFader);
}

void ButtonShop::Buy(int i) {
  // Spends no coins; it only stores which shop tab to open next.
  CurrencyController::SetTabShop(i);
}

ButtonShopSound::ButtonShopSound() {
  RegisterCall("BackButton", [this] { BackButton(); });
  RegisterCall("BackGame", [this] { BackGame(); });
}

void ButtonShopSound::BackButton() {
  CUtils::LoadScene(LevelController::GetSceneCurrent(), true);
}

void ButtonShopSound::BackGame() {
  CUtils::LoadScene(LevelController::GetSceneCurrent(), true);
}
