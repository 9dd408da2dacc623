// In-app purchases end to end in one process: the bridge, the purchase controller on the real
// services object, and the sandbox store on the engine's manual clock.

#include "services/iap_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "feedback/toast.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/format.h"
#include "platform/data/localization.h"
#include "platform/data/prefs_store.h"
#include "platform/store/store_sandbox.h"
#include "platform/ui/ui.h"
#include "state/currency.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

using Tarnix::IAPController;
using Tarnix::ServiceHooks;
using Tarnix::Bridge::BridgeController;

namespace fs = std::filesystem;

namespace {

// Stands in for the service configuration and keeps each reported day count, so a test can check
// both how often a report came and its value.
struct FirstPurchaseReports : Tarnix::IServiceConfig {
  std::vector<long long> days;
  int levelAllowADS() const override { return 0; }
  void LogFirstPurchase(long long d) override { days.push_back(d); }
};

class IAPTest : public ::testing::Test {
 protected:
  // The hooks are static and outlive a test, so they are cleared on both sides of each one.
  void SetUp() override { ServiceHooks::Reset(); }
  void TearDown() override {
    ServiceHooks::Reset();
    Settings::Load();
  }

  // The services object as the scenes make it; the store answers within a second.
  void StartServices() {
    Instantiate(Assets::LoadTemplate("Services"));
    game.Seconds(1);
    ASSERT_TRUE(IAPController::IsInitialized());
  }
  StoreSandbox& store() { return StoreSandbox::Get(); }

  // Buys through the bridge, as the shop does; returns the product ids the event received.
  std::vector<std::string>& Buy(const std::string& productId) {
    // The event writes to a fixture member because it may be raised long after this call returns.
    // The list grows across purchases until a test clears it.
    BridgeController::instance->PurchaseProduct(
        productId, UnityStringEvent([this](const std::string& id) { raised.push_back(id); }));
    return raised;
  }
  std::string ToastText() {
    // Gives an empty string when no toast exists or when it has stopped showing, so old text in a
    // hidden label is not mistaken for a message.
    if (!Toast::instance) return "";
    GameObject* label = Toast::instance->messageTransform.get();
    return label && Toast::instance->isShowing ? label->GetComponent<Text>()->text : "";
  }

  GameHarness game;
  std::vector<std::string> raised;
};

TEST_F(IAPTest, EveryPackCreditsItsCoinsOnceAndIsConfirmed) {
  StartServices();
  store().SetOutcome(StoreSandbox::Outcome::Complete);
  for (const auto& pack : IAPController::kCoinPacks) {
    SCOPED_TRACE(pack.productId);
    // Cleared for each pack, so the later count of one event covers this purchase alone.
    raised.clear();
    const int before = CurrencyController::GetBalance();
    Buy(pack.productId);
    game.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), before + pack.coins);
    EXPECT_EQ(raised, std::vector<std::string>{pack.productId});
    EXPECT_TRUE(store().KeptPurchases().empty()) << "confirmed to the store";
    // The store hands nothing over again, and asking it to changes nothing.
    store().RedeliverUnconfirmed();
    game.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), before + pack.coins);
    EXPECT_EQ(raised.size(), 1u);
  }
}

TEST_F(IAPTest, APurchaseHandedOverTwiceCreditsOnce) {
  StartServices();
  // The controller is called directly here, without the store, so that the same purchase can be
  // handed over twice on demand.
  auto* iap = static_cast<IAPController*>(ServiceHooks::purchases);
  Store::Product purchase =
      *IAPController::m_StoreController->products().WithID("quelbox_coin_599");
  purchase.transactionID = "T-42";
  const int before = CurrencyController::GetBalance();
  EXPECT_EQ(iap->ProcessPurchase(purchase), Store::PurchaseProcessingResult::Complete);
  // The repeat is answered Complete too, though it credits nothing: with any other answer the
  // store would keep the purchase and hand it over again.
  EXPECT_EQ(iap->ProcessPurchase(purchase), Store::PurchaseProcessingResult::Complete);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 40000);
  // Another purchase of the same pack is another payment.
  purchase.transactionID = "T-43";
  // Only the transaction id differs from the earlier calls, so this shows that the id, not the
  // product, decides what counts as a duplicate: 40000 becomes 80000.
  iap->ProcessPurchase(purchase);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 80000);
}

TEST_F(IAPTest, CancelledAndDeclinedPurchasesCreditNothingAndTellThePlayer) {
  const struct {
    StoreSandbox::Outcome outcome;
    const char* reason;
    const char* message;
  } cases[] = {
      {StoreSandbox::Outcome::Cancel, "UserCancelled", "iap.cancelled"},
      {StoreSandbox::Outcome::Fail, "PaymentDeclined", "iap.failed"},
  };
  StartServices();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    store().SetOutcome(c.outcome);
    LogCapture log;
    const int before = CurrencyController::GetBalance();
    Buy("quelbox_coin_299");
    // Half a second is enough for the store's answer while the toast is still on screen to be
    // read.
    game.Seconds(0.5);
    EXPECT_EQ(CurrencyController::GetBalance(), before);
    EXPECT_TRUE(raised.empty());
    EXPECT_TRUE(log.Contains(std::string("OnPurchaseFailed: FAIL. Product: 'quelbox_coin_299', "
                                         "PurchaseFailureReason: ") +
                             c.reason));
    EXPECT_EQ(ToastText(), Localization::Get(c.message));
    EXPECT_TRUE(store().KeptPurchases().empty());
    // Otherwise the cancel message could still be showing when the next case looks for its own.
    game.Seconds(4);  // the toast goes
  }
}

TEST_F(IAPTest, APendingPurchaseCreditsWhenItsPaymentComesThrough) {
  StartServices();
  store().SetOutcome(StoreSandbox::Outcome::Pending);
  const int before = CurrencyController::GetBalance();
  Buy("quelbox_coin_999");
  game.Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), before);
  EXPECT_EQ(ToastText(), Localization::Get("iap.pending"));
  ASSERT_EQ(store().KeptPurchases().size(), 1u);
  // The store keeps the purchase but marks it unpaid, and for that reason no coins have been
  // credited yet.
  EXPECT_FALSE(store().KeptPurchases()[0].paid);

  store().CompletePending();
  // The event given to Buy is still held and is raised now, in the same frame as the credit.
  game.Frame();
  EXPECT_EQ(CurrencyController::GetBalance(), before + 70000);
  EXPECT_EQ(raised, std::vector<std::string>{"quelbox_coin_999"});
  EXPECT_TRUE(store().KeptPurchases().empty());
}

TEST_F(IAPTest, ASecondTapWhileAPurchaseIsOpenIsRefusedAndPaysOnce) {
  StartServices();
  // No outcome is set in this test, so nothing answers the sheet and the purchase stays open.
  Buy("quelbox_coin_299");  // the sheet waits for the player
  game.Seconds(0.5);
  ASSERT_TRUE(store().OpenPurchase());
  LogCapture log;
  Buy("quelbox_coin_299");
  game.Seconds(0.5);
  EXPECT_TRUE(log.Contains("PurchaseFailureReason: ExistingPurchasePending"));
  // Read after the refusal, so the 18000 must come from confirming the first purchase; the single
  // event shows that the second tap left nothing behind.
  const int before = CurrencyController::GetBalance();
  store().Confirm();
  game.Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 18000);
  EXPECT_EQ(raised.size(), 1u);
}

TEST_F(IAPTest, TheSheetShowsTheProductAndItsButtonsAnswer) {
  StartServices();
  const int before = CurrencyController::GetBalance();
  Buy("quelbox_coin_299");
  game.Frame();
  GameObject* sheet = GameObject::Find("StoreSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(
      sheet->transform()->Find("Sheet/Product/Title")->gameObject()->GetComponent<Text>()->text,
      "18,000 Coins");
  EXPECT_EQ(sheet->transform()->Find("Sheet/Buy/Label")->gameObject()->GetComponent<Text>()->text,
            "Buy  $2.99");
  // Cancel first (bottom left of the sheet), then buy again and tap Buy (bottom right).
  game.Press(420, 650);
  game.Release();
  game.Seconds(1);
  // The sheet must be gone before buying again, or the second purchase would be refused as already
  // open.
  EXPECT_EQ(GameObject::Find("StoreSheet"), nullptr);
  EXPECT_EQ(CurrencyController::GetBalance(), before);
  Buy("quelbox_coin_299");
  game.Frame();
  game.Press(800, 650);
  game.Release();
  game.Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 18000);
}

TEST_F(IAPTest, APurchaseLeftUnconfirmedByAnEarlierRunIsCreditedAtStart) {
  std::ofstream(Paths::DataDir() / StoreSandbox::kLedgerFile)
      << R"({"next": 8, "purchases": [{"transaction": "sandbox-7", "product": "quelbox_coin_299",)"
         R"( "paid": true}]})";
  // The engine's sandbox reads its file when first used.
  const int before = CurrencyController::GetBalance();
  StartServices();
  EXPECT_EQ(CurrencyController::GetBalance(), before + 18000);
  EXPECT_EQ(ToastText(), StringFormat(Localization::Get("iap.delivered"), "18,000"));
  EXPECT_TRUE(store().KeptPurchases().empty());
  // Its id is not reused by the next purchase.
  store().SetOutcome(StoreSandbox::Outcome::Pending);
  Buy("quelbox_coin_099");
  game.Seconds(1);
  ASSERT_EQ(store().KeptPurchases().size(), 1u);
  EXPECT_EQ(store().KeptPurchases()[0].transactionID.rfind("sandbox-8-", 0), 0u)
      << store().KeptPurchases()[0].transactionID;
}

// The store's file is lost (a wiped folder, a new sandbox): its ids must not start again and
// meet the marks of purchases credited before, or the next purchase is paid for and gives
// nothing. Each round is a new run on the same save.
TEST(IAPStoreFile, PurchasesAfterTheStoreFileIsLostAreCreditedEachTime) {
  TempDir kept;  // the save carried from run to run; the store's file is not
  std::vector<std::string> ids;
  int coins = 0;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    GameHarness game;
    ServiceHooks::Reset();
    PlayerPrefs::Close();
    if (run > 0)
      fs::copy_file(kept.path() / PlayerPrefs::kFileName, game.dataDir() / PlayerPrefs::kFileName,
                    fs::copy_options::overwrite_existing);
    ASSERT_TRUE(PlayerPrefs::Open(game.dataDir()));
    CPlayerPrefs::ResetCachesForTesting();
    ASSERT_FALSE(fs::exists(game.dataDir() / StoreSandbox::kLedgerFile));
    Instantiate(Assets::LoadTemplate("Services"));
    game.Seconds(1);
    StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
    if (run == 0) coins = CurrencyController::GetBalance();  // what a new player starts with
    EXPECT_EQ(CurrencyController::GetBalance(), coins);
    BridgeController::instance->PurchaseProduct("quelbox_coin_299", {});
    game.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), coins + 18000) << "paid, and nothing given";
    coins = CurrencyController::GetBalance();
    ASSERT_EQ(StoreSandbox::Get().History().size(), 1u);
    ids.push_back(StoreSandbox::Get().History()[0].transactionID);
    PlayerPrefs::Close();
    fs::copy_file(game.dataDir() / PlayerPrefs::kFileName, kept.path() / PlayerPrefs::kFileName,
                  fs::copy_options::overwrite_existing);
    ServiceHooks::Reset();
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[0], ids[2]);
}

TEST_F(IAPTest, ACreditedMarkNamesTheProductWithTheTransaction) {
  StartServices();
  auto* iap = static_cast<IAPController*>(ServiceHooks::purchases);
  Store::Product purchase =
      *IAPController::m_StoreController->products().WithID("quelbox_coin_099");
  purchase.transactionID = "T-7";
  const int before = CurrencyController::GetBalance();
  iap->ProcessPurchase(purchase);
  EXPECT_EQ(PlayerPrefs::GetInt(IAPController::CreditedMark("quelbox_coin_099", "T-7")), 1);
  // The same id for another product is another purchase.
  purchase = *IAPController::m_StoreController->products().WithID("quelbox_coin_599");
  purchase.transactionID = "T-7";
  iap->ProcessPurchase(purchase);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 5000 + 40000);
  // A mark written by an earlier version (the id alone) still counts as credited.
  PlayerPrefs::SetInt(std::string(IAPController::kCreditedPrefix) + "T-9", 1);
  purchase.transactionID = "T-9";
  EXPECT_EQ(iap->ProcessPurchase(purchase), Store::PurchaseProcessingResult::Complete);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 5000 + 40000);
}

TEST(IAPStoreFile, ADamagedStoreFileIsSetAsideAndPurchasesGoOn) {
  // The three kinds of damage are text that is not JSON, a counter of the wrong type, and a
  // purchase whose transaction is a number and whose product is absent.
  for (const char* damaged : {"not json", R"({"next": "one", "purchases": []})",
                              R"({"next": 3, "purchases": [{"transaction": 5}]})"}) {
    SCOPED_TRACE(damaged);
    // Each round builds its own harness, because the sandbox reads its file only when first used
    // and would not notice the next damaged one.
    GameHarness run;
    ServiceHooks::Reset();
    std::ofstream(Paths::DataDir() / StoreSandbox::kLedgerFile) << damaged;
    LogCapture log;
    Instantiate(Assets::LoadTemplate("Services"));
    run.Seconds(1);
    EXPECT_TRUE(log.Contains("is unreadable"));
    // The damaged file is kept under another name, not deleted, so its contents remain available.
    EXPECT_TRUE(
        fs::exists(Paths::DataDir() / (std::string(StoreSandbox::kLedgerFile) + ".unreadable")));
    StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
    const int before = CurrencyController::GetBalance();
    // No listener is given: the coins must arrive without one.
    BridgeController::instance->PurchaseProduct("quelbox_coin_099", {});
    run.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), before + 5000);
  }
  // This test does not use the fixture, so it clears the static hooks itself.
  ServiceHooks::Reset();
}

TEST_F(IAPTest, FailuresBeforeThePurchaseOnlyLog) {
  Settings::SetForTesting("store.sandbox.init", "\"fail\"");
  LogCapture log;
  Instantiate(Assets::LoadTemplate("Services"));
  game.Seconds(1);
  EXPECT_TRUE(log.Contains("OnInitializeFailed InitializationFailureReason:PurchasingUnavailable"));
  EXPECT_FALSE(IAPController::IsInitialized());
  const int before = CurrencyController::GetBalance();
  Buy("quelbox_coin_099");
  BridgeController::instance->RestorePurchase();
  game.Seconds(1);
  EXPECT_TRUE(log.Contains("BuyProductID FAIL. Not initialized."));
  EXPECT_TRUE(log.Contains("RestorePurchases FAIL. Not initialized."));
  EXPECT_EQ(CurrencyController::GetBalance(), before);
  EXPECT_EQ(ToastText(), Localization::Get("iap.connecting"));
}

// A store that failed to start is asked again, later and later, and at once when the game comes
// back to the foreground; a purchase tapped meanwhile says so and is not kept to go through by
// itself once the store is there.
void StoreAskedAgain(bool foreground) {
  GameHarness run;
  ServiceHooks::Reset();
  Settings::SetForTesting("store.sandbox.init", "\"fail\"");
  LogCapture log;
  Instantiate(Assets::LoadTemplate("Services"));
  run.Seconds(1);
  ASSERT_FALSE(IAPController::IsInitialized());
  // Failures in a row wait 5, then 10 s of real time.
  run.Seconds(5);
  EXPECT_EQ(log.Count("OnInitializeFailed"), 2);
  run.Seconds(9);
  EXPECT_EQ(log.Count("OnInitializeFailed"), 2);
  run.Seconds(1.5);
  EXPECT_EQ(log.Count("OnInitializeFailed"), 3);
  EXPECT_TRUE(log.Contains("the store will be asked again in 20 s"));

  std::vector<std::string> raised;
  auto buy = [&] {
    BridgeController::instance->PurchaseProduct(
        "quelbox_coin_299",
        UnityStringEvent([&raised](const std::string& id) { raised.push_back(id); }));
  };
  const int before = CurrencyController::GetBalance();
  buy();
  run.Frame();
  ASSERT_NE(Toast::instance, nullptr);
  EXPECT_EQ(Toast::instance->messageTransform.get()->GetComponent<Text>()->text,
            Localization::Get("iap.connecting"));

  // The network comes back.
  Settings::SetForTesting("store.sandbox.init", "\"ok\"");
  if (foreground) {
    run.session().SetPaused(true);
    run.Frame();
    run.session().SetPaused(false);
    run.Seconds(0.5);  // the store's round trip
    EXPECT_TRUE(IAPController::IsInitialized()) << "asked at once";
  } else {
    run.Seconds(19);
    EXPECT_FALSE(IAPController::IsInitialized());
    run.Seconds(1.5);
  }
  ASSERT_TRUE(IAPController::IsInitialized());
  EXPECT_FALSE(StoreSandbox::Get().OpenPurchase()) << "the tap made earlier went nowhere";
  run.Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), before);
  EXPECT_TRUE(raised.empty());

  StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
  buy();
  run.Seconds(1);
  EXPECT_EQ(CurrencyController::GetBalance(), before + 18000);
  EXPECT_EQ(raised, std::vector<std::string>{"quelbox_coin_299"});
  ServiceHooks::Reset();
  Settings::Load();
}

// A store that failed to start is asked again, later and later, and at once when the game comes
// back to the foreground; a purchase tapped meanwhile says so and is not kept to go through by
// itself once the store is there.
TEST(IAPStoreStart, AStoreThatFailedToStartIsAskedAgainLaterAndLater) {
  StoreAskedAgain(false);
}
TEST(IAPStoreStart, AStoreThatFailedToStartIsAskedAgainBackInTheForeground) {
  StoreAskedAgain(true);
}

TEST_F(IAPTest, UnknownProductsAreNotBoughtAndRestoreIsAppleOnly) {
  StartServices();
  LogCapture log;
  // This id is not in the catalogue, so the controller has to stop before the store opens a sheet.
  Buy("quelbox_coin_1999");
  BridgeController::instance->RestorePurchase();
  game.Seconds(1);
  EXPECT_TRUE(
      log.Contains("BuyProductID: FAIL. Not purchasing product, either is not found or is "
                   "not available for purchase"));
  EXPECT_TRUE(log.Contains("RestorePurchases FAIL. Not supported on this platform. Current = " +
                           Store::PlatformName()));
  EXPECT_FALSE(store().OpenPurchase());
}

TEST_F(IAPTest, FirstDayIsRecordedOnceAndTheFirstPurchaseReportedOnce) {
  FirstPurchaseReports reports;
  StartServices();
  // Set after the services have started, so this recorder is the configuration in place when the
  // purchases complete.
  ServiceHooks::config = &reports;
  EXPECT_EQ(PlayerPrefs::GetInt(IAPController::kIsFirstDayKey), 1);
  EXPECT_EQ(PlayerPrefs::GetString(IAPController::kFirstDayKey), IAPController::TodayShortDate());
  // The default of -1 tells a stored 0, meaning no purchase yet, from a key that was never
  // written.
  EXPECT_EQ(PlayerPrefs::GetInt(IAPController::kFirstPurchaseKey, -1), 0);

  store().SetOutcome(StoreSandbox::Outcome::Complete);
  Buy("quelbox_coin_099");
  game.Seconds(1);
  Buy("quelbox_coin_099");
  game.Seconds(1);
  // The first day is today, so the report is 0 days, and the second purchase must not add another
  // entry.
  EXPECT_EQ(reports.days, std::vector<long long>{0});
  EXPECT_EQ(PlayerPrefs::GetInt(IAPController::kFirstPurchaseKey), 1);
}

TEST(IAPDates, DaysSinceTheFirstDay) {
  EXPECT_EQ(IAPController::DaysSince(IAPController::TodayShortDate()), 0);
  EXPECT_GT(IAPController::DaysSince("01/01/2020"), 365);
  // The bad dates are empty, not a date, month 13 in a month-first format, missing the year, and
  // valid but with a trailing letter. All give -1, because 0 already means today.
  for (const char* bad : {"", "garbage", "13/01/2020", "1/2", "01/01/2020x"})
    EXPECT_EQ(IAPController::DaysSince(bad), -1) << bad;
}

}  // namespace
