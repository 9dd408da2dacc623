#pragma once
// CoinPacksPanel: the coin packs, offered from the start screen's coin badge until the shop has
// its own coin packs tab. Each pack's Buy goes through the bridge like the shop's, and the coins
// the purchase controller has credited fly in to the panel's balance, which then counts up to the
// stored balance (the purchase controller has saved them already, so the count-up only shows
// them: nothing is credited here).
//
// Layout (assets/templates/CoinPacks.json): "Panel" (hidden until Open), its balance label, the
// "+N" label and the coins that fly, all laid out in the template.

#include <vector>

#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/coroutine.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

class CoinPacksPanel : public Component, public MessageReceiver {
 public:
  Ref<GameObject> panel;
  Ref<GameObject> balanceLabel;
  Ref<GameObject> amountLabel;
  std::vector<Ref<GameObject>> flyingCoins;
  /// Where the coins land: the balance badge, reference pixels from the top left.
  Vector2 target{300, 190};

  CoinPacksPanel();
  static void Bind(Binder<CoinPacksPanel>& b);
  void Start() override;
  void OnDestroy() override;

  void Open();
  void Close();
  /// Pack 0 to 3 of the catalogue; other numbers do nothing.
  void OnBuyRubyClick(int pack);

 private:
  Coroutine FlyIn(int coins);
  void ShowBalance(int shown);

  int m_shown = 0;
  int m_flights = 0;  // coin flights on their way; the label waits for them
  Callback<>::Token m_subscription = 0;
};
