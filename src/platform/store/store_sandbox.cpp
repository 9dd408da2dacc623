/*
 * Plays the phone store on one machine: Initialize builds the catalogue from settings,
 * InitiatePurchase opens one purchase, and a configured outcome or the sheet's buttons lead to
 * Answer, which reports to the listener. Answers wait in the queue filled by After and run from
 * AfterLateUpdate, so they do not arrive inside the call that asked. A paid purchase enters m_kept
 * and the ledger file before Deliver hands it over, and leaves them through
 * ConfirmPendingPurchase. That order lets a run that was cut short hand the purchase over again at
 * the next Initialize.
 */
#include "platform/store/store_sandbox.h"

#include "platform/core/files.h"
#include "platform/ui/input.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/store/purchase_sheet.h"

namespace fs = std::filesystem;

namespace {
// The sandbox's answer to a purchase of the game: the same everywhere, so log lines and tests
// read the same.
void Log(const std::string& line) {
  Debug::Log("STORE: " + line);
}

// Matches the exact lower-case words; anything else gives nullopt, which CurrentOutcome logs and
// turns into the sheet.
std::optional<StoreSandbox::Outcome> ParseOutcome(const std::string& text) {
  using O = StoreSandbox::Outcome;
  if (text == "sheet") return O::Sheet;
  if (text == "complete") return O::Complete;
  if (text == "cancel") return O::Cancel;
  if (text == "fail") return O::Fail;
  if (text == "pending") return O::Pending;
  return std::nullopt;
}

}  // namespace

StoreSandbox::StoreSandbox() {
  m_ledgerPath = Paths::DataDir() / kLedgerFile;
  LoadLedger();
}

StoreSandbox::~StoreSandbox() = default;

StoreSandbox& StoreSandbox::Get() {
  return Engine::Get().GetSystem<StoreSandbox>();
}

// An override set in code wins over the setting, and the setting is read afresh on each call, so a
// change applies to the next purchase.
StoreSandbox::Outcome StoreSandbox::CurrentOutcome() const {
  if (m_outcomeOverride) return *m_outcomeOverride;
  const std::string text = Settings::GetString("store.sandbox.outcome", "sheet");
  if (auto outcome = ParseOutcome(text)) return *outcome;
  Log("unknown store.sandbox.outcome '" + text + "'; showing the purchase sheet");
  return Outcome::Sheet;
}

// Keeps m_due sorted by due time, which lets AfterLateUpdate look only at the front. A negative
// delay counts as zero.
void StoreSandbox::After(double seconds, std::function<void()> run) {
  const double at = Time::realtimeSinceStartupAsDouble() + std::max(0.0, seconds);
  auto it = m_due.begin();
  // Passing entries with an equal time keeps first-in, first-out order: with tasks due at 1.0, 1.2
  // and 1.5, a new one for 1.2 lands just before 1.5.
  while (it != m_due.end() && it->at <= at)
    ++it;
  m_due.insert(it, Due{at, std::move(run)});
}

void StoreSandbox::AfterLateUpdate() {
  const double now = Time::realtimeSinceStartupAsDouble();
  // A task may queue more; take only what is due now, so a zero latency still waits a frame.
  std::vector<std::function<void()>> ready;
  while (!m_due.empty() && m_due.front().at <= now) {
    ready.push_back(std::move(m_due.front().run));
    m_due.pop_front();
  }
  for (auto& run : ready)
    run();
}

void StoreSandbox::Initialize(Store::StoreListener& listener,
                              const Store::ConfigurationBuilder& builder) {
  m_listener = &listener;
  m_products = {};
  for (const auto& def : builder.products()) {
    Store::Product p;
    p.definition = def;
    if (p.definition.storeSpecificId.empty()) p.definition.storeSpecificId = def.id;
    p.metadata.localizedTitle = Settings::GetString("store.sandbox.title." + def.id, def.id);
    p.metadata.localizedPriceString = Settings::GetString("store.sandbox.price." + def.id, "");
    const std::string& price = p.metadata.localizedPriceString;
    const size_t digits = price.find_first_of("0123456789");
    // Parsing starts at the first digit to skip a leading currency sign: in "$2.99" that is index
    // 1, giving 2.99. A price without digits leaves localizedPrice at 0.
    if (digits != std::string::npos) p.metadata.localizedPrice = std::atof(price.c_str() + digits);
    // The console lists every product of the game with a price; one without is not on sale.
    p.availableToPurchase = !p.metadata.localizedPriceString.empty();
    m_products.mutableAll().push_back(std::move(p));
  }
  const double latency = Settings::GetFloat("store.sandbox.latency", 0.2);
  const bool fail = Settings::GetString("store.sandbox.init", "ok") == "fail";
  // The task reads m_listener when it fires, not when it is queued, so a Detach during the latency
  // silences the answer.
  After(latency, [this, fail] {
    if (!m_listener) return;
    if (fail) {
      Log("initialisation refused (store.sandbox.init = fail)");
      m_listener->OnInitializeFailed(Store::InitializationFailureReason::PurchasingUnavailable);
      return;
    }
    // Set before the callback, because the listener may start a purchase from inside OnInitialized
    // and InitiatePurchase refuses until this is true.
    m_initialized = true;
    m_listener->OnInitialized(this, this);
    // Purchases of an earlier run that were never confirmed come first, as on the phones.
    for (const Kept& kept : std::vector<Kept>(m_kept)) {
      if (kept.paid) {
        Log("handing over unconfirmed purchase " + kept.transactionID);
        Deliver(kept);
      }
    }
    const double wait = Settings::GetFloat("store.sandbox.pending_seconds", 5);
    // Payment timers do not outlive the process, so purchases still waiting get a new one here.
    // With a wait of 0 or less they stay unpaid until CompletePending.
    for (const Kept& kept : m_kept) {
      if (!kept.paid && wait > 0) {
        After(wait, [this, id = kept.transactionID] { Pay(id); });
      }
    }
  });
}

void StoreSandbox::Detach(Store::StoreListener& listener) {
  // A listener that has already been replaced must not shut out its successor, so only the current
  // one has an effect.
  if (m_listener != &listener) return;
  m_listener = nullptr;
  m_initialized = false;
  // Dropping the open purchase makes an Answer still in the queue return early. m_kept is left
  // alone, so unconfirmed purchases survive for the next Initialize.
  m_open.reset();
  m_sheetWaiting = false;
  CloseSheet();
}

Store::Product StoreSandbox::ProductFor(const std::string& productId,
                                        const std::string& transactionID) const {
  Store::Product p;
  if (const Store::Product* known = m_products.WithID(productId)) {
    p = *known;
  } else {
    // The ledger can name a product that is not in this run's catalogue. The listener then gets
    // the bare id, with no title or price.
    p.definition.id = p.definition.storeSpecificId = productId;
  }
  p.transactionID = transactionID;
  return p;
}

void StoreSandbox::InitiatePurchase(const Store::Product& product) {
  const double latency = Settings::GetFloat("store.sandbox.latency", 0.2);
  // Refusals are delayed like real outcomes and leave m_open untouched, so refusing a second tap
  // does not disturb the first purchase. The product is captured by value because the caller's
  // reference may be gone by then.
  auto refuse = [this, latency, product](Store::PurchaseFailureReason reason) {
    After(latency, [this, product, reason] {
      if (m_listener) m_listener->OnPurchaseFailed(product, reason);
    });
  };
  if (!m_initialized) return refuse(Store::PurchaseFailureReason::PurchasingUnavailable);
  // Availability is judged from the store's own catalogue entry, not from the copy the caller
  // passed in.
  const Store::Product* known = m_products.WithID(product.definition.id);
  if (!known || !known->availableToPurchase)
    return refuse(Store::PurchaseFailureReason::ProductUnavailable);
  // One purchase at a time: a second tap while the first is open is refused by the store.
  if (m_open) return refuse(Store::PurchaseFailureReason::ExistingPurchasePending);

  m_open = *known;
  Log("purchase asked for: " + known->definition.id + " (" + known->metadata.localizedPriceString +
      ")");
  const Outcome outcome = CurrentOutcome();
  if (outcome == Outcome::Sheet) {
    // Must be set before ShowSheet, which clears it again when the template cannot be loaded.
    m_sheetWaiting = true;
    ShowSheet(*known);
    return;
  }
  After(latency, [this, outcome] { Answer(outcome); });
}

std::optional<Store::Product> StoreSandbox::OpenPurchase() const {
  return m_open;
}

void StoreSandbox::Confirm() {
  // Clearing the flag at the first button press makes further presses do nothing, so one sheet
  // queues one answer.
  if (!m_sheetWaiting) return;
  m_sheetWaiting = false;
  CloseSheet();
  Log("sheet: Buy");
  After(Settings::GetFloat("store.sandbox.latency", 0.2), [this] { Answer(Outcome::Complete); });
}

void StoreSandbox::Cancel() {
  if (!m_sheetWaiting) return;
  m_sheetWaiting = false;
  CloseSheet();
  Log("sheet: Cancel");
  After(Settings::GetFloat("store.sandbox.latency", 0.2), [this] { Answer(Outcome::Cancel); });
}

void StoreSandbox::Answer(Outcome outcome) {
  // The purchase may have been dropped by Detach while this answer was queued.
  if (!m_open) return;
  const Store::Product product = *m_open;
  // Closed before any listener call, so the game can start another purchase from inside the
  // callback without getting ExistingPurchasePending.
  m_open.reset();
  switch (outcome) {
    case Outcome::Sheet:
    case Outcome::Complete: {
      Kept kept{NewTransactionID(), product.definition.id, true};
      m_kept.push_back(kept);
      m_history.push_back(kept);
      // Recorded before delivery: if the process dies in between, the next run finds the purchase
      // in the ledger. A failed write is logged and delivery still goes ahead.
      if (!SaveLedger()) Log("cannot record purchase " + kept.transactionID + " on disk");
      Log("paid: " + kept.productId + " as " + kept.transactionID);
      CrashPoint("delivered");
      Deliver(kept);
      return;
    }
    case Outcome::Cancel:
      Log("cancelled: " + product.definition.id);
      if (m_listener)
        m_listener->OnPurchaseFailed(product, Store::PurchaseFailureReason::UserCancelled);
      return;
    case Outcome::Fail:
      Log("payment declined: " + product.definition.id);
      if (m_listener)
        m_listener->OnPurchaseFailed(product, Store::PurchaseFailureReason::PaymentDeclined);
      return;
    case Outcome::Pending: {
      // Stored as unpaid, so it is not delivered and cannot be confirmed until Pay marks it. It
      // does not block new purchases, as m_open is already empty.
      Kept kept{NewTransactionID(), product.definition.id, false};
      m_kept.push_back(kept);
      SaveLedger();
      Log("waiting for the payment: " + kept.productId + " as " + kept.transactionID);
      if (m_listener)
        m_listener->OnPurchaseDeferred(ProductFor(kept.productId, kept.transactionID));
      const double wait = Settings::GetFloat("store.sandbox.pending_seconds", 5);
      if (wait > 0) After(wait, [this, id = kept.transactionID] { Pay(id); });
      return;
    }
  }
}

void StoreSandbox::Pay(const std::string& transactionID) {
  for (Kept& kept : m_kept) {
    // A purchase can have both a timer and a CompletePending call; the paid check lets only the
    // first of them deliver.
    if (kept.transactionID != transactionID || kept.paid) continue;
    kept.paid = true;
    m_history.push_back(kept);
    SaveLedger();
    Log("payment came through: " + kept.productId + " as " + kept.transactionID);
    // Deliver may erase this entry from m_kept, leaving `kept` dangling, so it works on a copy and
    // the loop ends straight after.
    const Kept copy = kept;
    CrashPoint("delivered");
    Deliver(copy);
    return;
  }
}

void StoreSandbox::CompletePending() {
  // Ids are gathered first because Pay can shrink m_kept through Deliver and would upset a loop
  // over it.
  std::vector<std::string> ids;
  for (const Kept& kept : m_kept)
    if (!kept.paid) ids.push_back(kept.transactionID);
  for (const auto& id : ids)
    Pay(id);
}

// Hands over paid purchases again within the same run, so a listener may see a transaction id it
// has already processed.
void StoreSandbox::RedeliverUnconfirmed() {
  for (const Kept& kept : std::vector<Kept>(m_kept))
    if (kept.paid) Deliver(kept);
}

void StoreSandbox::Deliver(const Kept& kept) {
  if (!m_listener || !m_initialized) return;  // kept for the next Initialize
  const Store::PurchaseProcessingResult result =
      m_listener->ProcessPurchase(ProductFor(kept.productId, kept.transactionID));
  CrashPoint("processed");
  if (result == Store::PurchaseProcessingResult::Complete) {
    // If the listener already confirmed during ProcessPurchase, this second confirmation finds
    // nothing to erase and returns quietly.
    ConfirmPendingPurchase(ProductFor(kept.productId, kept.transactionID));
  } else {
    Log("kept unconfirmed: " + kept.transactionID);
  }
}

void StoreSandbox::ConfirmPendingPurchase(const Store::Product& product) {
  const auto before = m_kept.size();
  std::erase_if(m_kept,
                [&](const Kept& k) { return k.paid && k.transactionID == product.transactionID; });
  // An unknown, unpaid or already confirmed transaction changes nothing, so there is no write and
  // no log line.
  if (m_kept.size() == before) return;
  SaveLedger();
  Log("confirmed: " + product.transactionID);
  CrashPoint("confirmed");
}

std::string StoreSandbox::NewTransactionID() {
  // The counter keeps ids readable in order; the random part keeps them unique when the file
  // with the counter is gone (a new install of the sandbox, a wiped folder).
  static std::random_device device;
  std::uniform_int_distribution<uint64_t> draw;
  // Sixteen hex digits plus the terminating zero. With the counter at 7 and a draw of 255 the id
  // is "sandbox-7-00000000000000ff".
  char random[17];
  std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(draw(device)));
  return "sandbox-" + std::to_string(m_nextTransaction++) + "-" + random;
}

void StoreSandbox::LoadLedger() {
  m_kept.clear();
  m_history.clear();
  std::error_code ec;
  if (!fs::exists(m_ledgerPath, ec)) return;
  try {
    std::ifstream in(m_ledgerPath);
    const nlohmann::json j = nlohmann::json::parse(in);
    // "next" and "purchases" are required: at() throws when one is absent, and the file is then
    // set aside. "history" below is optional.
    m_nextTransaction = std::max<long long>(1, j.at("next").get<long long>());
    for (const auto& k : j.at("purchases")) {
      Kept kept{k.at("transaction").get<std::string>(), k.at("product").get<std::string>(),
                k.at("paid").get<bool>()};
      m_kept.push_back(std::move(kept));
    }
    if (auto it = j.find("history"); it != j.end()) {
      for (const auto& k : *it)
        m_history.push_back(
            Kept{k.at("transaction").get<std::string>(), k.at("product").get<std::string>(), true});
    }
  } catch (const std::exception& e) {
    // A damaged file is set aside, not deleted: a real store would still know these purchases.
    const fs::path aside = m_ledgerPath.string() + ".unreadable";
    fs::rename(m_ledgerPath, aside, ec);
    Debug::LogError("STORE: " + m_ledgerPath.string() + " is unreadable (" + e.what() +
                    "); moved to " + aside.filename().string());
    // Entries read before the error are dropped too, so a half-read ledger is not used.
    m_kept.clear();
    m_history.clear();
  }
}

bool StoreSandbox::SaveLedger() {
  nlohmann::json purchases = nlohmann::json::array();
  for (const Kept& k : m_kept)
    purchases.push_back(
        {{"transaction", k.transactionID}, {"product", k.productId}, {"paid", k.paid}});
  nlohmann::json history = nlohmann::json::array();
  for (const Kept& k : m_history)
    history.push_back({{"transaction", k.transactionID}, {"product", k.productId}});
  const nlohmann::json j = {
      {"next", m_nextTransaction}, {"purchases", purchases}, {"history", history}};
  std::error_code ec;
  fs::create_directories(m_ledgerPath.parent_path(), ec);
  if (Files::WriteAtomically(m_ledgerPath, j.dump(1))) return true;
  Debug::LogError("STORE: cannot write " + m_ledgerPath.string());
  return false;
}

void StoreSandbox::CrashPoint(const char* point) {
  // SIGKILL cannot be caught, so no destructor or later save runs, just as when the system kills
  // an app.
  if (Settings::GetString("store.sandbox.crash_at", "") != point) return;
  Log(std::string("killed at '") + point + "' (store.sandbox.crash_at)");
  ::raise(SIGKILL);
}

void StoreSandbox::ShowSheet(const Store::Product& product) {
  // Removes any earlier sheet and its back handler first, so at most one of each exists.
  CloseSheet();
  const Template* tmpl = Assets::LoadTemplate("StoreSheet");
  if (!tmpl) {
    // Without its sheet the sandbox cannot ask; answering "cancel" keeps the game going.
    m_sheetWaiting = false;
    // Queued rather than called directly, so InitiatePurchase returns before the listener hears of
    // the cancellation.
    After(0, [this] { Answer(Outcome::Cancel); });
    return;
  }
  GameObject* sheet = Instantiate(tmpl);
  DontDestroyOnLoad(sheet);
  m_sheet = sheet;
  if (auto* view = sheet->GetComponent<PurchaseSheet>()) view->Show(product);
  // A store's sheet is in front of the game: the back key cancels it, and the screen behind
  // does not also hear the press.
  m_backHandler = Engine::Get().GetSystem<InputSystem>().AddBackHandler([this] { Cancel(); });
}

void StoreSandbox::CloseSheet() {
  // The sheet may already be gone, and 0 in m_backHandler means none is registered, so calling
  // this with nothing open does nothing.
  if (GameObject* sheet = m_sheet.get()) Destroy(sheet);
  m_sheet.reset();
  if (m_backHandler != 0) {
    if (Engine* engine = Engine::Current())
      if (InputSystem* input = engine->FindSystem<InputSystem>())
        input->RemoveBackHandler(m_backHandler);
    m_backHandler = 0;
  }
}
