/*
 * Passes the game's store calls on to the current engine's StoreSandbox, and supplies the product
 * lookup, the builder and the names for failure reasons and platforms.
 */
#include "platform/store/store.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/store/store_sandbox.h"

namespace Store {

const char* ToString(InitializationFailureReason reason) {
  switch (reason) {
    case InitializationFailureReason::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case InitializationFailureReason::NoProductsAvailable:
      return "NoProductsAvailable";
    case InitializationFailureReason::AppNotKnown:
      return "AppNotKnown";
  }
  return "Unknown";
}

const char* ToString(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending:
      return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable:
      return "ProductUnavailable";
    case PurchaseFailureReason::PaymentDeclined:
      return "PaymentDeclined";
    case PurchaseFailureReason::UserCancelled:
      return "UserCancelled";
    case PurchaseFailureReason::Unknown:
      return "Unknown";
  }
  return "Unknown";
}

// Searches in registration order, so the first of two equal ids wins. The pointer refers into the
// vector and is lost when the collection is changed or replaced.
const Product* ProductCollection::WithID(const std::string& id) const {
  auto it = std::find_if(m_products.begin(), m_products.end(),
                         [&](const Product& p) { return p.definition.id == id; });
  return it == m_products.end() ? nullptr : &*it;
}

ConfigurationBuilder& ConfigurationBuilder::AddProduct(const std::string& id, ProductType type) {
  m_products.push_back(ProductDefinition{id, id, type});
  return *this;
}

void Initialize(StoreListener& listener, const ConfigurationBuilder& builder) {
  StoreSandbox::Get().Initialize(listener, builder);
}

// The engine is checked first because a listener can be torn down after the engine has ended, when
// there is no sandbox to reach.
void Detach(StoreListener& listener) {
  if (Engine::Current()) StoreSandbox::Get().Detach(listener);
}

// Maps SDL's names to the store's, for example "iOS" to "IPhonePlayer"; a name without a mapping
// is returned as SDL gives it.
std::string PlatformName() {
  const char* sdl = SDL_GetPlatform();
  if (std::strcmp(sdl, "Linux") == 0) return "LinuxPlayer";
  if (std::strcmp(sdl, "Windows") == 0) return "WindowsPlayer";
  if (std::strcmp(sdl, "Mac OS X") == 0) return "OSXPlayer";
  if (std::strcmp(sdl, "iOS") == 0) return "IPhonePlayer";
  if (std::strcmp(sdl, "Android") == 0) return "Android";
  return sdl;
}

// Compares the mapped names, so a change to those strings in PlatformName must be repeated here.
bool IsApplePlatform() {
  const std::string name = PlatformName();
  return name == "IPhonePlayer" || name == "OSXPlayer";
}

}  // namespace Store
