#include "services/iap_controller.h"

#include "bridge/bridge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "feedback/toast.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/social/facebook.h"
#include "state/currency.h"
#include "widgets/dialog.h"

namespace Tarnix {

namespace {
// The player hears about every purchase that does not end in coins, and about coins that arrive
// without the shop waiting for them.
void Tell(const std::string& message) {
  if (!Toast::instance) {
    if (const Template* tmpl = Assets::LoadTemplate("Toast")) Instantiate(tmpl);
  }
  // Checked again because the template may be missing or may not have set the instance; the
  // message is then dropped.
  if (Toast::instance) Toast::instance->ShowMessage(message, 1.5f, 30);
}

// A purchase that did not go through, a store that cannot sell, a payment still to come: news
// about the player's money that they acknowledge with OK, in the scene's OK dialog when it has
// one and nothing else is in front (a toast would pass unread); a toast otherwise.
void TellWithOk(const std::string& message) {
  DialogController* dialogs = DialogController::instance;
  if (dialogs && !dialogs->IsDialogShowing() &&
      dialogs->ShowOkDialog(Localization::Get("ok.title"), message, nullptr,
                            DialogShow::DONT_SHOW_IF_OTHERS_SHOWING))
    return;
  Tell(message);
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, unlike localtime, which returns a shared buffer.
  localtime_r(&now, &local);
  return local;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end. For 1970-01-01 this gives y = 1969, era 4, yoe 369, doy 306 and doe
  // 135080.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: -1 gives era -1, not 0,
  // which keeps yoe within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The month is renumbered from March = 0. For m = 3 the -3 wraps in unsigned arithmetic and the
  // sum is 0. April becomes 1, and (153 + 2) / 5 = 31 is the number of days before it.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day zero from 0000-03-01 to 1970-01-01.
  // In the example, 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}
}  // namespace

int IAPController::CoinsFor(const std::string& productId) {
  for (const CoinPack& pack : kCoinPacks)
    if (productId == pack.productId) return pack.coins;
  // ProcessPurchase takes 0 as "nothing to credit" and leaves such a purchase unconfirmed.
  return 0;
}

std::string IAPController::CreditedMark(const std::string& productId,
                                        const std::string& transactionID) {
  return std::string(kCreditedPrefix) + productId + "." + transactionID;
}

float IAPController::ReferencePriceFor(const std::string& productId) {
  for (const CoinPack& pack : kCoinPacks)
    if (productId == pack.productId) return pack.referencePrice;
  return 0.0f;
}

void IAPController::Bind(Binder<IAPController>&) {}

void IAPController::Awake() {
  // A second services object (laid out by a later scene) destroys itself; its purchase
  // controller must not take the store away from the first one meanwhile.
  if (ServiceHooks::purchases && ServiceHooks::purchases != this) return;
  ServiceHooks::purchases = this;
}

void IAPController::Start() {
  // An instance that lost the claim in Awake must not start the store or touch the first-day
  // record.
  if (ServiceHooks::purchases != this) return;
  if (!m_StoreController) InitializePurchasing();

  // The key says that the first-day record exists, not that today is the first day; isFirstDay
  // ends up true on both paths. FIRST_DAY is written only when the record is missing, so later
  // runs keep the original date.
  if (PlayerPrefs::GetInt(kIsFirstDayKey, 0) != 0) {
    isFirstDay = true;
    firstPurchase = PlayerPrefs::GetInt(kFirstPurchaseKey, 0) != 0;
  } else {
    PlayerPrefs::SetString(kFirstDayKey, TodayShortDate());
    PlayerPrefs::SetInt(kFirstPurchaseKey, 0);
    PlayerPrefs::SetInt(kIsFirstDayKey, 1);
    PlayerPrefs::Save();
    isFirstDay = true;
  }
}

void IAPController::Update() {
  if (ServiceHooks::purchases != this || IsInitialized() || m_initializing) return;
  if (m_initRetryAt >= 0 && Time::realtimeSinceStartupAsDouble() >= m_initRetryAt) {
    Debug::Log("IAP: asking the store to start again (" + std::to_string(m_initFailures) +
               " failed so far)");
    InitializePurchasing();
  }
}

void IAPController::OnApplicationPause(bool paused) {
  // Back in front, perhaps with a network or an account now: try at once.
  if (paused || ServiceHooks::purchases != this || IsInitialized() || m_initializing) return;
  if (m_initFailures == 0) return;
  Debug::Log("IAP: back in the foreground; asking the store to start again");
  InitializePurchasing();
}

void IAPController::OnDestroy() {
  // The store references are shared, so only the instance that registered as listener may clear
  // them. A duplicate being destroyed would otherwise cut off the live one.
  if (m_listening) {
    Store::Detach(*this);
    m_listening = false;
    // The references belong to a store session this object was listening to.
    m_StoreController = nullptr;
    m_StoreExtensionProvider = nullptr;
  }
  if (ServiceHooks::purchases == this) ServiceHooks::purchases = nullptr;
}

void IAPController::InitializePurchasing() {
  if (IsInitialized()) return;
  Store::ConfigurationBuilder builder;
  for (const CoinPack& pack : kCoinPacks)
    builder.AddProduct(pack.productId, Store::ProductType::Consumable);
  m_listening = true;
  m_initializing = true;
  m_initRetryAt = -1;
  Store::Initialize(*this, builder);
}

bool IAPController::IsInitialized() {
  // Both are required: BuyProduct uses the controller and RestorePurchases the extensions.
  return m_StoreController != nullptr && m_StoreExtensionProvider != nullptr;
}

void IAPController::BuyProduct(const std::string& productId, UnityStringEvent event) {
  onPurchaseCompletedEvent = event;
  m_requestedProduct = productId;
  if (!IsInitialized()) {
    Debug::Log("BuyProductID FAIL. Not initialized.");
    // Nothing is kept to go through later: the player taps again once the store is there.
    onPurchaseCompletedEvent = UnityStringEvent::Empty();
    m_requestedProduct.clear();
    if (m_initializing || m_initRetryAt >= 0) {
      Tell(Localization::Get("iap.connecting"));
    } else {
      TellWithOk(Localization::Get("iap.unavailable"));
    }
    return;
  }
  const Store::Product* product = m_StoreController->products().WithID(productId);
  if (!product || !product->availableToPurchase) {
    Debug::Log(
        "BuyProductID: FAIL. Not purchasing product, either is not found or is not available for "
        "purchase");
    TellWithOk(Localization::Get("iap.unavailable"));
    return;
  }
  Debug::Log("Purchasing product asychronously: '" + product->definition.id + "'");
  m_StoreController->InitiatePurchase(*product);
}

void IAPController::RestorePurchases() {
  if (!IsInitialized()) {
    Debug::Log("RestorePurchases FAIL. Not initialized.");
    return;
  }
  Store::AppleExtensions* apple =
      Store::IsApplePlatform() ? m_StoreExtensionProvider->GetAppleExtensions() : nullptr;
  if (!apple) {
    Debug::Log("RestorePurchases FAIL. Not supported on this platform. Current = " +
               Store::PlatformName());
    return;
  }
  Debug::Log("RestorePurchases started ...");
  // The callback captures nothing, so it does not depend on this component still existing.
  apple->RestoreTransactions([](bool result) {
    Debug::Log(std::string("RestorePurchases continuing: ") + (result ? "True" : "False") +
               ". If no further messages, no purchases available to restore.");
  });
}

void IAPController::OnInitialized(Store::StoreController* controller,
                                  Store::StoreExtensions* extensions) {
  Debug::Log("OnInitialized: PASS");
  m_initializing = false;
  m_initFailures = 0;
  m_initRetryAt = -1;
  m_StoreController = controller;
  m_StoreExtensionProvider = extensions;
}

void IAPController::OnInitializeFailed(Store::InitializationFailureReason reason) {
  Debug::Log(std::string("OnInitializeFailed InitializationFailureReason:") +
             Store::ToString(reason));
  m_initializing = false;
  ++m_initFailures;
  const double wait =
      std::min(kMaxInitRetrySeconds,
               kFirstInitRetrySeconds * std::pow(2.0, std::min(m_initFailures, 20) - 1));
  m_initRetryAt = Time::realtimeSinceStartupAsDouble() + wait;
  Debug::Log("IAP: the store will be asked again in " + std::to_string(static_cast<int>(wait)) +
             " s");
}

Store::PurchaseProcessingResult IAPController::ProcessPurchase(const Store::Product& purchase) {
  const std::string& id = purchase.definition.id;
  const int coins = CoinsFor(id);
  if (coins <= 0 || purchase.transactionID.empty()) {
    // Confirming would consume a purchase the player got nothing for; the store refunds it.
    Debug::LogWarning("IAP: cannot credit purchase of '" + id + "' (transaction '" +
                      purchase.transactionID + "'); left unconfirmed");
    return Store::PurchaseProcessingResult::Pending;
  }
  const std::string mark = CreditedMark(id, purchase.transactionID);
  // Marks written before they named the product (transaction id alone) still count, so that a
  // purchase credited then and confirmed only now is not paid twice.
  const std::string oldMark = std::string(kCreditedPrefix) + purchase.transactionID;
  if (PlayerPrefs::GetInt(mark, 0) == 1 || PlayerPrefs::GetInt(oldMark, 0) == 1) {
    // Credited before: confirm only once that credit is surely on disk.
    Debug::Log("IAP: purchase " + purchase.transactionID + " was credited before; confirming it");
    return PlayerPrefs::SaveDurable() ? Store::PurchaseProcessingResult::Complete
                                      : Store::PurchaseProcessingResult::Pending;
  }

  // The mark and the coins reach the disk in the balance's one commit, and the disk itself before
  // the store hears of it: once confirmed, the store never delivers this purchase again.
  PlayerPrefs::SetInt(mark, 1);
  CurrencyController::CreditBalance(coins);
  const bool saved = PlayerPrefs::SaveDurable();
  Debug::Log("IAP: credited " + std::to_string(coins) + " coins for " + id + " (" +
             purchase.transactionID + ")" + (saved ? "" : ", not yet on disk"));

  if (m_requestedProduct == id) {
    // The shop's event, raised once for the purchase it asked for; a later request replaces it.
    UnityStringEvent event = onPurchaseCompletedEvent;
    onPurchaseCompletedEvent = UnityStringEvent::Empty();
    m_requestedProduct.clear();
    event.Invoke(id);
  } else {
    Tell(Localization::Format("iap.delivered", Localization::Number(coins)));
  }
  // A paying player sees interstitials less often, in proportion to what they spent, counted in
  // the catalogue's reference currency so that the same pack buys the same pacing everywhere.
  const float spent = ReferencePriceFor(id);
  Bridge::BridgeController::SetIsBuyProduct(true);
  if (ServiceHooks::mediation) ServiceHooks::mediation->SetMoney(spent);
  LogFirstPurchase();
  LogUsermuahangthanhcongEvent(spent);
  return saved ? Store::PurchaseProcessingResult::Complete
               : Store::PurchaseProcessingResult::Pending;
}

void IAPController::OnPurchaseFailed(const Store::Product& product,
                                     Store::PurchaseFailureReason reason) {
  Debug::Log("OnPurchaseFailed: FAIL. Product: '" + product.definition.storeSpecificId +
             "', PurchaseFailureReason: " + Store::ToString(reason));
  switch (reason) {
    case Store::PurchaseFailureReason::UserCancelled:
      return Tell(Localization::Get("iap.cancelled"));
    case Store::PurchaseFailureReason::ExistingPurchasePending:
      return Tell(Localization::Get("iap.busy"));
    case Store::PurchaseFailureReason::PurchasingUnavailable:
    case Store::PurchaseFailureReason::ProductUnavailable:
      return TellWithOk(Localization::Get("iap.unavailable"));
    default:
      return TellWithOk(Localization::Get("iap.failed"));
  }
}

void IAPController::OnPurchaseDeferred(const Store::Product& product) {
  Debug::Log("IAP: purchase of '" + product.definition.id + "' waits for its payment");
  TellWithOk(Localization::Get("iap.pending"));
}

void IAPController::LogFirstPurchase() {
  if (!PlayerPrefs::HasKey(kFirstDayKey) || firstPurchase) return;
  // Marked and saved before the date is read, so the report is tried once at most, even when the
  // date is unreadable or no service object exists.
  firstPurchase = true;
  PlayerPrefs::SetInt(kFirstPurchaseKey, 1);
  PlayerPrefs::Save();
  const long long days = DaysSince(PlayerPrefs::GetString(kFirstDayKey));
  if (days < 0) {
    Debug::LogWarning("IAP: FIRST_DAY '" + PlayerPrefs::GetString(kFirstDayKey) +
                      "' is not a date; first purchase not reported");
    return;
  }
  if (ServiceHooks::config)
    ServiceHooks::config->LogFirstPurchase(days);
  else
    Debug::Log("IAP: no service object; first purchase after " + std::to_string(days) +
               " days not reported");
}

void IAPController::LogUsermuahangthanhcongEvent(float price) {
  Debug::Log("============================da mua hang thanh cong!");
  Facebook::LogPurchase(price);
}

std::string IAPController::TodayShortDate() {
  const std::tm now = LocalNow();
  char text[40];
  // tm_mon starts at 0 and tm_year at 1900, hence the additions. 5 March 2024 becomes
  // "03/05/2024", month first, the order DaysSince reads.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", now.tm_mon + 1, now.tm_mday,
                now.tm_year + 1900);
  return text;
}

long long IAPController::DaysSince(const std::string& shortDate) {
  int month = 0, day = 0, year = 0;
  char tail = 0;
  // The extra %c catches trailing text: "03/05/2024" converts three fields and passes,
  // "03/05/2024x" converts four and "03/05" two, and both are refused.
  if (std::sscanf(shortDate.c_str(), "%d/%d/%d%c", &month, &day, &year, &tail) != 3) return -1;
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999) return -1;
  const std::tm now = LocalNow();
  const long long today = DaysFromCivil(now.tm_year + 1900, static_cast<unsigned>(now.tm_mon + 1),
                                        static_cast<unsigned>(now.tm_mday));
  const long long first =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Counts calendar days, not spans of 24 hours: from 02/28/2024 to 03/01/2024 is 2. A stored date
  // in the future, as after the clock is set back, gives 0 and so cannot be mistaken for the -1 of
  // an unreadable date.
  return std::max(0LL, today - first);
}

REGISTER_COMPONENT(IAPController);

}  // namespace Tarnix
