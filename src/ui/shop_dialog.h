#pragma once
// ShopDialog: the small in-game shop, a dialog that pauses the level behind it: boosters at a
// flat 10 coins. Nothing opens it by code; a layout places it.
//
// Its coin buttons sell nothing: coins cost real money and are bought on the shop scene's Coins
// tab, through the store, so a button here that handed out coins with no purchase behind it
// credits nothing and says where coins are sold.

#include <array>

#include "platform/core/assets.h"
#include "widgets/dialog.h"

class TabBehaviour;

class ShopDialog : public Dialog {
 public:
  static inline ShopDialog* instance = nullptr;
  static constexpr int BOOSTER_PRICE = 10;
  /// Boosters a purchase gives, by booster id.
  static constexpr std::array<int, 5> BOOSTER_NUMBERS{1, 3, 4, 5, 5};
  static constexpr const char* kNotEnough = "shop.not_enough_rubies";  // text key

  /// The dialog's own tabs (switched to its coins tab when the balance is short).
  Ref<TabBehaviour> tabs;

  ShopDialog();
  static void Bind(Binder<ShopDialog>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void OnBuyBoosterClick(int boosterID);
  void OnBuyRubyClick(int rubyID);
};
