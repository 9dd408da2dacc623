#pragma once
// ShopDialog: the in-level booster shop. A tap on a booster button with none left opens it over
// the level, which stands still behind it (time scale 0 from the moment it is made until it
// closes). It sells the shop scene's own booster items at the shop scene's prices (one
// catalogue, state/booster_catalogue.h): one or ten of each booster, for coins.
//
// Money moves exactly once: a purchase writes the boosters it gives and the coins it costs in
// one save, and the dialog closes with it, back to the level: one purchase per opening, so a
// second tap (a double tap, or one on the closing dialog) buys nothing more. A price the balance
// does not cover shows a line in the dialog itself (a toast would be drawn under it) and
// changes nothing.
//
// Its coin buttons sell nothing: coins cost real money and are bought on the shop scene's Coins
// tab, through the store, so a button here that handed out coins with no purchase behind it
// credits nothing and says where coins are sold.

#include "platform/core/assets.h"
#include "widgets/dialog.h"

class ShopDialog : public Dialog {
 public:
  static inline ShopDialog* instance = nullptr;
  static constexpr const char* kNotEnough = "shop.not_enough_coins";  // text key

  /// Shown when the balance does not cover the price tapped; laid out hidden.
  Ref<GameObject> notEnough;

  ShopDialog();
  static void Bind(Binder<ShopDialog>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Buys booster item `item` of the catalogue (0 to 9), then closes.
  void OnBuyBoosterClick(int item);
  void OnBuyRubyClick(int rubyID);
  /// A purchase has been made in this opening.
  bool bought() const { return m_bought; }

 private:
  bool m_bought = false;
};
