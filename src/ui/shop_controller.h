#pragma once
// The shop scene: characters and booster bundles sold for coins, coin packs sold through the
// store (by way of the bridge), and free coins for a rewarded video.
//
// ShopController is the scene's controller. TabBehaviour shows the tabs (characters, boosters,
// coin packs), remembers the open one and keeps the character cards (Buy / Equip / Selected) in
// step with the stored characters.
//
// Money moves exactly once:
//  - a character or booster purchase writes what it gives and what it costs in one save of the
//    store, so a killed game has both or neither; a character already owned is never charged
//    again (a second tap on Buy only equips it);
//  - a coin pack's coins are credited and saved by the purchase controller before it tells the
//    shop; the shop only shows them arriving (the coin flies in and the shop's balance label
//    counts up to the stored balance), it never credits them;
//  - video coins are promised (CurrencyController::Owe) when the reward is granted and counted in
//    from the promise, which never pays more than is owed; whatever a player leaves behind by
//    changing scene is paid when the shop goes.
// Clocks: the coin spawn waits and count-ups run in real time; the idle shake and the purchase
// flash in game time.

#include <array>
#include <vector>

#include "level/main_controller.h"
#include "platform/core/assets.h"
#include "platform/core/callback.h"
#include "platform/core/coroutine.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "state/booster_catalogue.h"
#include "widgets/coin_take_controller.h"
#include "widgets/rewarded_offer.h"

class Text;

class ShopController : public BaseController, public MessageReceiver, public CoinScreen {
 public:
  static inline ShopController* instance = nullptr;

  /// Coins, by character id.
  static constexpr std::array<int, 4> CHARACTER_PRICE{0, 25000, 60000, 120000};
  /// Coins, by booster item.
  static constexpr std::array<int, 10> BOOSTER_PRICE = BoosterCatalogue::kPrice;
  /// Boosters per unit of a single item and of a pack.
  static constexpr std::array<int, 2> BOOSTER_NUMBERS = BoosterCatalogue::kNumbers;
  /// Coins the free-coins video pays, both ends included (drawn once per visit).
  static constexpr int kVideoCoinsMin = 300;
  static constexpr int kVideoCoinsMax = 500;
  /// The tab a purchase the balance does not cover switches to.
  static constexpr int kCoinPacksTab = 2;
  /// The text key of the toast for a price the balance does not cover.
  static constexpr const char* kNotEnoughCoins = "shop.not_enough_coins";

  /// Boosters booster item `item` adds, by booster id (0 path, 1 magnet, 2 rocket).
  static std::array<int, 3> BoosterContents(int item);

  float coinsAds = 0;
  /// The amount of the coin on its way (the last one spawned).
  float coins = 0;
  Ref<Text> _coinsText;
  /// The shop's balance label: it shows the stored balance less the pack coins still flying in.
  Ref<Text> _balanceText;
  const Template* coinAdd = nullptr;

  ShopController();
  static void Bind(Binder<ShopController>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnBuyCharacterClick(int charID);
  void OnBuyBoosterClick(int boosterID);
  void OnBuyRubyClick(int rubyID);
  void WatchVideo();

  // CoinScreen: a landing coin starts the count-up of what it carries.
  float CoinsToCount() const override { return coins; }
  void PlusCoin(float delay, float amount) override;

  /// Spawns a coin carrying `amount` at the world origin after `wait` seconds of real time.
  Coroutine InstantiateCoinADD(float wait, float amount);
  /// Ten equal steps and the remainder, 0.03 s of real time apart, after `delay` seconds.
  Coroutine AddCoins(float delay, float amount);

  /// Pack coins already credited that the label does not show yet.
  int heldForDisplay() const { return m_held; }
  /// Nothing flying or counting, no video up.
  bool IsSettled() const;

 private:
  void ShowBalance();

  int m_held = 0;
  int m_busy = 0;
  /// The free-coins video: one at a time, paid once.
  RewardedOffer m_video;
  Callback<>::Token m_balanceSubscription = 0;
};

/// The shop's tabs and the character cards.
class TabBehaviour : public Component, public MessageReceiver {
 public:
  static inline TabBehaviour* instance = nullptr;

  std::vector<Ref<GameObject>> tabButtons;
  std::vector<Ref<GameObject>> tabContents;
  std::vector<Ref<GameObject>> selectedTabs;
  std::vector<Ref<GameObject>> BuyCharacterArray;
  std::vector<Ref<GameObject>> EquidCharacterArray;
  std::vector<Ref<GameObject>> _Selected;
  std::vector<Ref<GameObject>> _buttonChars;
  std::vector<Ref<GameObject>> _buttonPacks;
  std::vector<Ref<GameObject>> _buttonItems;
  int currentTab = 0;

  static constexpr const char* kCharacterContent = "CharacterContent";

  TabBehaviour();
  static void Bind(Binder<TabBehaviour>& b);
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void TabChanged(int index);
  void SetCurrentTab(int index);
  void SetCurrentCharacter(int index);
  void EquipCharacter(int charID);
  void effectBooster(int index);
  void Efffect();
  void Deafault();
  Coroutine ColorTimeChange(int index);

  virtual void TabSelected(int index);
  virtual void TabUnselected(int index);
  virtual void ShowEquip();

 private:
  Coroutine ShakeEverySecond();
};
