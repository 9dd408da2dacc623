#pragma once
// The platform's store for in-app purchases: products registered by id and type, a purchase
// controller that starts purchases and takes confirmations, and a listener the store calls back.
//
// The store behaves as the phone stores do, and the game must be written for that:
//   - Initialize() answers later, on the main loop, with OnInitialized or OnInitializeFailed.
//   - A purchase that went through is handed to ProcessPurchase. Until the game confirms it
//     (ProcessPurchase returns Complete, or ConfirmPendingPurchase later) the store keeps it and
//     hands it over again at every start. A store may also hand the same purchase over twice.
//     A purchase never confirmed is eventually refunded to the player by the real stores, so the
//     game must confirm only what it has safely credited.
//   - A purchase that did not go through (cancelled, declined, refused) reaches OnPurchaseFailed.
//     One that waits for the payment (a parent's approval, cash at a shop) reaches
//     OnPurchaseDeferred and later ProcessPurchase, possibly in another run.
//
// On the desktop the store is a sandbox (store_sandbox.h): a purchase sheet in the window, or an
// outcome chosen by a setting; it keeps its unconfirmed purchases in the data folder.
//
// Main loop only: every call and every callback. Listeners must outlive their registration (a
// listener that goes away calls Store::Detach).

#include <functional>
#include <string>
#include <vector>

namespace Store {

enum class ProductType { Consumable, NonConsumable, Subscription };

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };

enum class PurchaseFailureReason {
  PurchasingUnavailable,
  ExistingPurchasePending,  // another purchase is still open (a double tap)
  ProductUnavailable,
  PaymentDeclined,
  UserCancelled,
  Unknown,
};

/// What the game tells the store about a purchase handed to ProcessPurchase.
enum class PurchaseProcessingResult {
  Complete,  // credited and saved: the store may consume it
  Pending,   // not (yet) credited: keep it and hand it over again
};

const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);

struct ProductDefinition {
  std::string id;               // the game's id, e.g. "quelbox_coin_299"
  std::string storeSpecificId;  // the id in the store's console (the same in the sandbox)
  ProductType type = ProductType::Consumable;
};

/// What the store's console says about a product, localised for the player.
struct ProductMetadata {
  std::string localizedTitle;        // "18,000 Coins"
  std::string localizedPriceString;  // "$2.99"
  double localizedPrice = 0;         // 2.99, in the player's currency
};

struct Product {
  ProductDefinition definition;
  ProductMetadata metadata;
  bool availableToPurchase = false;
  /// Set on the products handed to ProcessPurchase and OnPurchaseFailed: the store's id of that
  /// one purchase, the same each time the same purchase is handed over. Empty otherwise.
  std::string transactionID;
};

/// The products the store knows, in the order they were registered.
class ProductCollection {
 public:
  /// Null when no product has that id.
  const Product* WithID(const std::string& id) const;
  const std::vector<Product>& all() const { return m_products; }
  std::vector<Product>& mutableAll() { return m_products; }

 private:
  std::vector<Product> m_products;
};

/// The store's purchase controller, handed to OnInitialized; valid until the store shuts down.
class StoreController {
 public:
  virtual ~StoreController() = default;
  virtual const ProductCollection& products() const = 0;
  /// Starts a purchase; the outcome arrives in the listener.
  virtual void InitiatePurchase(const Product& product) = 0;
  /// Confirms a purchase that ProcessPurchase left Pending (by its transaction id).
  virtual void ConfirmPendingPurchase(const Product& product) = 0;
};

/// Apple's own store operations.
class AppleExtensions {
 public:
  virtual ~AppleExtensions() = default;
  /// Asks the store to hand over again every purchase the player made (they reach
  /// ProcessPurchase); `done(ok)` follows.
  virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

/// Platform-specific operations, handed to OnInitialized with the controller.
class StoreExtensions {
 public:
  virtual ~StoreExtensions() = default;
  /// Null on a platform that is not Apple's.
  virtual AppleExtensions* GetAppleExtensions() = 0;
};

class StoreListener {
 public:
  virtual ~StoreListener() = default;
  virtual void OnInitialized(StoreController* controller, StoreExtensions* extensions) = 0;
  virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
  /// One purchase that went through; `purchase.transactionID` names it.
  virtual PurchaseProcessingResult ProcessPurchase(const Product& purchase) = 0;
  virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
  /// The purchase waits for the payment; ProcessPurchase follows once it is paid.
  virtual void OnPurchaseDeferred(const Product& /*product*/) {}
};

/// The products to register, built before Initialize.
class ConfigurationBuilder {
 public:
  ConfigurationBuilder& AddProduct(const std::string& id, ProductType type);
  const std::vector<ProductDefinition>& products() const { return m_products; }

 private:
  std::vector<ProductDefinition> m_products;
};

/// Starts the store with these products; the answer reaches `listener` on a later frame. A
/// second Initialize replaces the listener and answers again.
void Initialize(StoreListener& listener, const ConfigurationBuilder& builder);
/// Stops calling `listener` (it is going away). Purchases it has not confirmed stay with the
/// store and are handed over at the next Initialize.
void Detach(StoreListener& listener);

/// The platform's name as the store reports it ("LinuxPlayer", "Android", "IPhonePlayer").
std::string PlatformName();
/// True on iPhone and macOS players, where purchases can be restored.
bool IsApplePlatform();

}  // namespace Store
