// A purchase survives the game being killed at any step between the store's success and the
// store's confirmation: the real program buys the 18,000 pack from the start screen, is killed
// with SIGKILL at one step, and is started again on the same data folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"
#include "platform/store/store_sandbox.h"
#include "state/currency.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
ShellRun Program(const fs::path& data, const std::string& args) {
  // exec: the status is the program's own, so a kill reads as one.
  return RunShell("exec " + std::string(GRENADIER_BINARY) + " --headless --data-dir " +
                  data.string() + " " + args + " 2>&1");
}

// The map's coin badge opens the shop on its coin packs tab; the second pack is the 18,000 one.
constexpr const char* kBuyScript =
    "1.5 down 150 52\n1.55 up 150 52\n3.0 down 370 560\n3.05 up 370 560\n6 quit\n";

int StoredBalance(const fs::path& data) {
  Paths::SetDataDir(data);
  Settings::Load();
  PlayerPrefs::Open(data);
  CPlayerPrefs::useRijndael(true);
  const int balance = CurrencyController::GetBalance();
  PlayerPrefs::Close();
  return balance;
}

size_t KeptPurchases(const fs::path& data) {
  std::ifstream in(data / StoreSandbox::kLedgerFile);
  if (!in) return 0;
  return nlohmann::json::parse(in).at("purchases").size();
}
}  // namespace

TEST(PurchaseKill, TheCoinsAreCreditedExactlyOnceWhereverTheGameIsKilled) {
  for (const char* point : {"delivered", "processed", "confirmed"}) {
    SCOPED_TRACE(point);
    TempDir data;
    data.Write("buy.txt", kBuyScript);
    data.Write("settings.json", std::string(R"({"store.sandbox.outcome": "complete",)") +
                                    R"( "store.sandbox.crash_at": ")" + point + "\"}");
    const ShellRun killed = Program(data.path(), "--input " + (data.path() / "buy.txt").string());
    ASSERT_TRUE(WIFSIGNALED(killed.waitStatus) && WTERMSIG(killed.waitStatus) == SIGKILL)
        << killed.output;
    EXPECT_NE(killed.output.find(std::string("killed at '") + point + "'"), std::string::npos);

    data.Write("settings.json", R"({"store.sandbox.outcome": "complete"})");
    const ShellRun again = Program(data.path(), "--seconds 1");
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(StoredBalance(data.path()), CurrencyController::DEFAULT_CURRENCY + 18000)
        << again.output;
    EXPECT_EQ(KeptPurchases(data.path()), 0u) << "the store still holds the purchase";
  }
}
