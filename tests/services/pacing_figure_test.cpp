// How many interstitials a player sees in half an hour of play, for a player who never paid and
// for players who bought the same coin pack in three currencies. The whole chain is real: the
// services object with the game's own configuration, the store sandbox selling the pack at a
// local price, the purchase credited by the purchase controller, the bridge's gate, the
// mediation's pacing and the sandbox ad networks. A level ends every 40 s of play and asks for
// an interstitial, as the level-complete dialog does; an ad that shows is closed after 5 s.
//
// GRENADIER_PACING_FIGURE=1 prints the table.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/bridge.h"
#include "bridge/service_hooks.h"
#include "platform/ads/sandbox.h"
#include "platform/core/settings.h"
#include "platform/core/time.h"
#include "platform/store/store_sandbox.h"
#include "services/ads_controller.h"
#include "state/currency.h"
#include "support/harness.h"

using Tarnix::Bridge::BridgeController;

namespace {

struct Player {
  const char* who;
  const char* price;  // the store's local price of the 18,000 pack; null: never paid
};

int InterstitialsIn30Minutes(const Player& player) {
  GameHarness game;
  Tarnix::ServiceHooks::Reset();
  AdSandbox::Reset();
  if (player.price)
    Settings::SetForTesting("store.sandbox.price.quelbox_coin_299",
                            std::string("\"") + player.price + "\"");
  Instantiate(Assets::LoadTemplate("Services"));
  game.Seconds(1);  // configuration applied, store started, first ads loaded
  if (player.price) {
    StoreSandbox::Get().SetOutcome(StoreSandbox::Outcome::Complete);
    const int before = CurrencyController::GetBalance();
    BridgeController::instance->PurchaseProduct("quelbox_coin_299", {});
    game.Seconds(1);
    EXPECT_EQ(CurrencyController::GetBalance(), before + 18000) << player.who;
  }
  constexpr double kLevelSeconds = 40, kAdSeconds = 5, kSession = 30 * 60;
  const double start = Time::timeAsDouble();
  int shown = 0;
  double nextLevelEnd = start + kLevelSeconds;
  while (Time::timeAsDouble() - start < kSession) {
    game.Frame(0.1);
    if (Time::timeAsDouble() < nextLevelEnd) continue;
    if (BridgeController::instance->ShowIntersitialAd(true, {})) {
      ++shown;
      for (double t = 0; t < kAdSeconds; t += 0.1)
        game.Frame(0.1);
      AdSandbox::CloseFullScreen();
    }
    nextLevelEnd = Time::timeAsDouble() + kLevelSeconds;
  }
  Tarnix::ServiceHooks::Reset();
  Settings::Load();
  return shown;
}

TEST(PacingFigure, PayersInEveryCurrencySeeTheSameFewerInterstitials) {
  const Player players[] = {
      {"never paid", nullptr},
      {"paid $2.99", "$2.99"},
      {"paid JPY 480", "JPY 480"},
      {"paid VND 69000", "VND 69000"},
  };
  int counts[4] = {};
  for (int i = 0; i < 4; ++i)
    counts[i] = InterstitialsIn30Minutes(players[i]);
  if (std::getenv("GRENADIER_PACING_FIGURE")) {
    std::printf("interstitials per 30 minutes of play (a level every 40 s):\n");
    for (int i = 0; i < 4; ++i)
      std::printf("  %-16s %d\n", players[i].who, counts[i]);
  }
  EXPECT_GT(counts[0], counts[1]) << "a payer sees fewer";
  // The same pack bought anywhere buys the same pacing, and interstitials do not stop for good.
  EXPECT_GT(counts[1], 0);
  EXPECT_EQ(counts[2], counts[1]);
  EXPECT_EQ(counts[3], counts[1]);
}

}  // namespace
