#pragma once
// The desktop's store: a sandbox that serves Store:: (store.h) as a phone store would, without
// money. It is an engine system, so each engine (the game's, or a test's) has its own.
//
// What a purchase does is the setting "store.sandbox.outcome":
//   "sheet"    (default) a purchase sheet over the game shows the product and its price with
//              Buy and Cancel; the player (or a replayed input script) answers it;
//   "complete" the purchase goes through, "cancel" the player cancels it, "fail" the payment is
//              declined, "pending" it waits for the payment.
// A pending purchase is paid after "store.sandbox.pending_seconds" of real time (0 or less:
// only when a test calls CompletePending). Every answer comes "store.sandbox.latency" seconds
// of real time after the question, as a real store's round trip does. With
// "store.sandbox.init" = "fail" the store never initialises (no network, no account).
//
// Like the real stores, the sandbox keeps every purchase that went through until the game
// confirms it, in store_sandbox.json in the data folder (written to a temporary file, synced and
// renamed, so a kill leaves either the old or the new file), and hands those over again after
// the next Initialize. Pending purchases are kept the same way, and so is the order history
// (every purchase it took payment for). Transaction ids never repeat, even once that file is
// lost: each carries a random part drawn from the system, not from the game's seeded source.
//
// "store.sandbox.crash_at" kills the process with SIGKILL at one step of a purchase, for the
// tests that prove no purchase is lost or paid twice: "delivered" (recorded as paid, before the
// game is told), "processed" (the game has answered, before the confirmation is recorded),
// "confirmed" (after it is recorded). Empty: never.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"

class StoreSandbox final : public EngineSystem,
                           public Store::StoreController,
                           public Store::StoreExtensions {
 public:
  enum class Outcome { Sheet, Complete, Cancel, Fail, Pending };
  static constexpr const char* kLedgerFile = "store_sandbox.json";

  /// One purchase the sandbox keeps: paid and not yet confirmed, or waiting for the payment.
  struct Kept {
    std::string transactionID;
    std::string productId;
    bool paid = false;
  };

  StoreSandbox();
  ~StoreSandbox() override;

  /// The current engine's sandbox, created on first use.
  static StoreSandbox& Get();

  // Store:: entry points (store.h).
  void Initialize(Store::StoreListener& listener, const Store::ConfigurationBuilder& builder);
  void Detach(Store::StoreListener& listener);

  // Store::StoreController
  const Store::ProductCollection& products() const override { return m_products; }
  void InitiatePurchase(const Store::Product& product) override;
  void ConfirmPendingPurchase(const Store::Product& product) override;
  // Store::StoreExtensions: this is not an Apple platform.
  Store::AppleExtensions* GetAppleExtensions() override { return nullptr; }

  // --- The purchase sheet and test hooks ---------------------------------------------------
  /// Overrides the setting for the rest of this engine's life (tests).
  void SetOutcome(Outcome outcome) { m_outcomeOverride = outcome; }
  /// The product of the purchase being asked for (sheet shown or answer on its way); none when
  /// no purchase is open.
  std::optional<Store::Product> OpenPurchase() const;
  /// The player's answer on the sheet. Nothing when no sheet is waiting.
  void Confirm();
  void Cancel();
  /// Pays every pending purchase now (the payment came through).
  void CompletePending();
  /// Hands every paid, unconfirmed purchase to the listener again, as a store may at any time.
  void RedeliverUnconfirmed();
  /// What the sandbox keeps, as read back from its file.
  std::vector<Kept> KeptPurchases() const { return m_kept; }
  /// Every purchase it took payment for, oldest first (`paid` true), as in its file.
  std::vector<Kept> History() const { return m_history; }

  void AfterLateUpdate() override;
  void OnSceneUnloaded() override {}

 private:
  struct Due {
    double at;  // realtimeSinceStartup
    std::function<void()> run;
  };
  Outcome CurrentOutcome() const;
  void After(double seconds, std::function<void()> run);
  void Answer(Outcome outcome);
  void Pay(const std::string& transactionID);
  void Deliver(const Kept& kept);
  Store::Product ProductFor(const std::string& productId, const std::string& transactionID) const;
  void ShowSheet(const Store::Product& product);
  void CloseSheet();
  std::string NewTransactionID();
  void LoadLedger();
  bool SaveLedger();
  static void CrashPoint(const char* point);

  Store::StoreListener* m_listener = nullptr;
  Store::ProductCollection m_products;
  bool m_initialized = false;
  std::optional<Outcome> m_outcomeOverride;
  std::optional<Store::Product> m_open;  // the purchase being asked for
  bool m_sheetWaiting = false;           // the sheet waits for the player
  Ref<GameObject> m_sheet;
  int m_backHandler = 0;  // the back key cancels the sheet while it shows
  std::vector<Kept> m_kept;
  std::vector<Kept> m_history;
  long long m_nextTransaction = 1;
  std::deque<Due> m_due;  // in order of `at`
  std::filesystem::path m_ledgerPath;
};
