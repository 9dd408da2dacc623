#pragma once
// IAPController: the game's side of the store (platform/store/store.h). It registers the four
// coin packs as consumable products, starts purchases for the bridge, credits the coins of every
// purchase that goes through, and keeps the first-day bookkeeping for the first-purchase report.
//
// Coins are money, so a purchase credits its pack exactly once, here, and is confirmed to the
// store only after the coins are on disk:
//   1. the store hands over a purchase (ProcessPurchase, with its transaction id);
//   2. the coins and the purchase's "credited" mark (plain store, "IAP_CREDITED." + product id
//      + "." + transaction id) are written in one commit of the preference store;
//   3. only then is the purchase confirmed (Complete). A purchase whose mark is already there
//      (handed over twice, or again after a kill between 2 and 3) is confirmed without coins.
// A kill before 2 leaves the purchase with the store, which hands it over at the next start; a
// commit that fails leaves it unconfirmed (Pending) for the same reason.
//
// The completion event the shop gives to BuyProduct is raised with the product id once the coins
// are in the balance: its listener shows them arriving and must not credit them again. It is
// raised for the purchase it asked for, once; a purchase nobody asked for in this run (one kept by
// the store from an earlier run) is credited all the same and the player is told with a toast.
// Cancelled, declined and refused purchases credit nothing and tell the player why.
//
// A store that fails to start (no network, no account yet) is asked again after a growing delay
// of real time (kFirstInitRetrySeconds, doubling up to kMaxInitRetrySeconds), and at once when
// the game comes back to the foreground. A purchase tapped meanwhile tells the player the store
// is still connecting and is dropped, never kept to go through later behind their back.
//
// Lives on the services object's "Inapp" child for the whole run and registers itself as the
// bridge's purchase service. Main loop only.

#include <string>

#include "bridge/callback_event.h"
#include "bridge/service_hooks.h"
#include "platform/core/assets.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"
#include "state/coin_packs.h"

namespace Tarnix {

class IAPController : public Component, public Store::StoreListener, public IPurchases {
 public:
  using CoinPack = ::CoinPack;
  /// The catalogue (state/coin_packs.h).
  static constexpr const auto& kCoinPacks = ::kCoinPacks;
  /// The coins of a product; 0 for one not in the catalogue.
  static int CoinsFor(const std::string& productId);
  /// The reference price of a product; 0 for one not in the catalogue.
  static float ReferencePriceFor(const std::string& productId);

  // First-purchase bookkeeping, in the plain preference store.
  static constexpr const char* kIsFirstDayKey = "IS_FIRST_DAY";
  static constexpr const char* kFirstDayKey = "FIRST_DAY";
  static constexpr const char* kFirstPurchaseKey = "FIRST_PURCHASE";
  /// The plain-store key prefix marking one purchase as credited.
  static constexpr const char* kCreditedPrefix = "IAP_CREDITED.";
  /// The mark of one purchase: it names the product with the transaction, so that an id a
  /// store hands out again for another product is not taken for a purchase already credited.
  static std::string CreditedMark(const std::string& productId, const std::string& transactionID);

  /// Set when the store initialises; shared by every IAPController and kept across scenes.
  static inline Store::StoreController* m_StoreController = nullptr;
  static inline Store::StoreExtensions* m_StoreExtensionProvider = nullptr;

  /// The completion event of the latest purchase request (present and empty at creation).
  UnityStringEvent onPurchaseCompletedEvent = UnityStringEvent::Empty();
  bool isFirstDay = false;
  bool firstPurchase = false;

  /// Real seconds before the first new start-up attempt after a failed one; each failure in a
  /// row doubles the wait, up to the bound.
  static constexpr double kFirstInitRetrySeconds = 5;
  static constexpr double kMaxInitRetrySeconds = 300;

  static void Bind(Binder<IAPController>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  void InitializePurchasing();
  static bool IsInitialized();
  void BuyProduct(const std::string& productId, UnityStringEvent onPurchaseCompletedEvent) override;
  void RestorePurchases() override;
  void LogFirstPurchase();
  void LogUsermuahangthanhcongEvent(float price);

  // Store::StoreListener
  void OnInitialized(Store::StoreController* controller,
                     Store::StoreExtensions* extensions) override;
  void OnInitializeFailed(Store::InitializationFailureReason reason) override;
  Store::PurchaseProcessingResult ProcessPurchase(const Store::Product& purchase) override;
  void OnPurchaseFailed(const Store::Product& product,
                        Store::PurchaseFailureReason reason) override;
  void OnPurchaseDeferred(const Store::Product& product) override;

  /// Today's date as FIRST_DAY stores it ("MM/dd/yyyy"), in local time.
  static std::string TodayShortDate();
  /// Whole days from a stored FIRST_DAY to today; -1 when the text is not a date.
  static long long DaysSince(const std::string& shortDate);

 private:
  std::string m_requestedProduct;  // the product of the latest request, until it is credited
  bool m_listening = false;        // registered with the store as its listener
  bool m_initializing = false;     // a start-up is asked for and not answered yet
  int m_initFailures = 0;          // failed start-ups in a row
  double m_initRetryAt = -1;       // realtimeSinceStartup of the next attempt; -1: none due
};

}  // namespace Tarnix
