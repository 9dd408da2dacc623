#pragma once
// The coin packs the store sells: what the shop offers and what a purchase credits. One table,
// read by the shop's screen and by the purchase service alike.

struct CoinPack {
  const char* productId;
  int coins;
};

/// The catalogue, all consumable, in the shop's order.
inline constexpr CoinPack kCoinPacks[] = {
    {"quelbox_coin_099", 5000},
    {"quelbox_coin_299", 18000},
    {"quelbox_coin_599", 40000},
    {"quelbox_coin_999", 70000},
};
