#pragma once
// The coin packs the store sells: what the shop offers and what a purchase credits. One table,
// read by the shop's screen and by the purchase service alike.

struct CoinPack {
  const char* productId;
  int coins;
  /// The pack's price in the catalogue's one reference currency (US dollars). What a player
  /// spent is counted in it, never in the store's local price, whose numbers differ by orders
  /// of magnitude between currencies ("$2.99", "VND 69000").
  float referencePrice;
};

/// The catalogue, all consumable, in the shop's order.
inline constexpr CoinPack kCoinPacks[] = {
    {"quelbox_coin_099", 5000, 0.99f},
    {"quelbox_coin_299", 18000, 2.99f},
    {"quelbox_coin_599", 40000, 5.99f},
    {"quelbox_coin_999", 70000, 9.99f},
};
