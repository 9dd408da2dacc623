#include "state/currency.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/crypto.h"
#include "platform/data/prefs_store.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

TEST(Currency, FreshInstallCreditsDebitsAndNotifies) {
  GameHarness game;
  EXPECT_EQ(CurrencyController::GetBalance(), 3000);
  EXPECT_FALSE(CPlayerPrefs::HasKey("coins"));  // reading writes nothing

  int changed = 0;
  std::vector<int> increased;
  auto t1 = CurrencyController::onBalanceChanged.Subscribe([&] { ++changed; });
  auto t2 =
      CurrencyController::onBallanceIncreased.Subscribe([&](int v) { increased.push_back(v); });

  CurrencyController::CreditBalance(-500);
  EXPECT_EQ(CurrencyController::GetBalance(), 2500);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(increased, (std::vector<int>{-500}));

  EXPECT_FALSE(CurrencyController::DebitBalance(2501));
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(CurrencyController::GetBalance(), 2500);
  EXPECT_TRUE(CurrencyController::DebitBalance(2500));
  EXPECT_EQ(CurrencyController::GetBalance(), 0);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(increased.size(), 1u);  // a debit is not an increase

  EXPECT_EQ(CurrencyController::GetTabShop(), 0);
  CurrencyController::SetTabShop(2);
  EXPECT_EQ(CurrencyController::GetTabShop(), 2);
  CurrencyController::onBalanceChanged.Unsubscribe(t1);
  CurrencyController::onBallanceIncreased.Unsubscribe(t2);
}

TEST(Currency, EveryChangeReachesTheDiskAtOnce) {
  GameHarness game;
  CurrencyController::CreditBalance(1234);
  // Reopen the store from disk, as a new run would.
  PlayerPrefs::Close();
  PlayerPrefs::Open(game.dataDir());
  CPlayerPrefs::ResetCachesForTesting();
  EXPECT_EQ(CurrencyController::GetBalance(), 4234);
}

TEST(Currency, TheBalanceSaturatesInsteadOfWrapping) {
  GameHarness game;
  CurrencyController::SetBalance(CurrencyController::kMaxBalance - 10);
  CurrencyController::CreditBalance(100);
  EXPECT_EQ(CurrencyController::GetBalance(), CurrencyController::kMaxBalance);
  CurrencyController::CreditBalance(CurrencyController::kMaxBalance);
  EXPECT_EQ(CurrencyController::GetBalance(), CurrencyController::kMaxBalance);
  EXPECT_TRUE(CurrencyController::DebitBalance(CurrencyController::kMaxBalance));
  EXPECT_EQ(CurrencyController::GetBalance(), 0);
  CurrencyController::CreditBalance(-5);
  EXPECT_EQ(CurrencyController::GetBalance(), 0);
  // A promise past the top is kept at the top, never turned negative.
  CurrencyController::Owe(CurrencyController::kMaxBalance);
  CurrencyController::Owe(CurrencyController::kMaxBalance);
  EXPECT_EQ(CurrencyController::GetOwed(), CurrencyController::kMaxBalance);
}

TEST(Currency, ABalanceThatCannotBeReadIsSetAsideBeforeTheNextSaveAndThePlayerTold) {
  GameHarness game;
  CurrencyController::SetBalance(4551);
  // The coins entry damaged (a cut write, a foreign tool): Base64, but not this store's cipher
  // text, so it no longer decrypts.
  CPlayerPrefs::ResetCachesForTesting();
  PlayerPrefs::SetString(PrefKeys::CURRENCY, "AAAAAAAAAAAAAAAAAAAAAA==");
  LogCapture log;
  EXPECT_EQ(CurrencyController::GetBalance(), CurrencyController::DEFAULT_CURRENCY);
  EXPECT_TRUE(log.Contains(CPlayerPrefs::kAsideFile)) << "the warning says where the bytes went";
  // The reward of the next level is saved over the entry; its old bytes are kept.
  CurrencyController::CreditBalance(75);
  const auto aside = Files::Read(game.dataDir() / CPlayerPrefs::kAsideFile);
  ASSERT_TRUE(aside);
  const auto line = nlohmann::json::parse(aside->substr(0, aside->find('\n')));
  EXPECT_EQ(line["text_base64"], Crypto::Base64Encode(Crypto::AsBytes("AAAAAAAAAAAAAAAAAAAAAA==")));
  EXPECT_NE(line["reason"].get<std::string>().find("does not decrypt"), std::string::npos);
  // The player hears of it once.
  EXPECT_TRUE(CPlayerPrefs::TakeDamageNotice());
  EXPECT_FALSE(CPlayerPrefs::TakeDamageNotice());
}

TEST(Currency, AnEmptyStoreFileIsLoggedWhenItStartsOver) {
  TempDir data;
  std::ofstream(data.path() / PlayerPrefs::kFileName).flush();
  LogCapture log;
  PlayerPrefs::Open(data.path());
  EXPECT_TRUE(log.Contains("is empty (0 bytes)"));
  PlayerPrefs::Close();
}
