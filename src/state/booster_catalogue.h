#pragma once
// The boosters sold for coins: one catalogue for every place that sells them (the shop scene's
// Boosters tab, the in-level shop and the HUD's booster buttons), so a booster costs the same
// wherever the player buys it.
//
// Booster ids: 0 shows the aiming path, 1 places a magnet, 2 launches the rocket. An item is one
// line of the catalogue: a price in coins and the boosters it adds.

#include <array>

namespace BoosterCatalogue {

/// Coins, by item.
inline constexpr std::array<int, 10> kPrice{1000, 1000,  5000,  9000,  40000,
                                            9000, 52000, 50000, 16000, 60000};
/// Boosters per unit of a single item and of a pack.
inline constexpr std::array<int, 2> kNumbers{1, 10};

/// Boosters item `item` adds, by booster id; none for an item outside the catalogue.
constexpr std::array<int, 3> Contents(int item) {
  constexpr int one = kNumbers[0], pack = kNumbers[1];
  switch (item) {
    case 0:
      return {one, 0, 0};
    case 1:
      return {0, one, 0};
    case 2:
      return {0, 0, one};
    case 3:
      return {pack, 0, 0};
    case 4:
      return {0, 0, pack};
    case 5:
      return {0, pack, 0};
    case 6:
      return {pack, 0, pack};
    case 7:
      return {0, pack, pack};
    case 8:
      return {pack, pack, 0};
    case 9:
      return {pack, pack, pack};
    default:
      return {0, 0, 0};
  }
}

/// The item that sells one booster of `boosterID`, and the one that sells ten.
constexpr int SingleItem(int boosterID) {
  return boosterID >= 0 && boosterID <= 2 ? boosterID : -1;
}
constexpr int PackItem(int boosterID) {
  constexpr int packs[3] = {3, 5, 4};
  return boosterID >= 0 && boosterID <= 2 ? packs[boosterID] : -1;
}

}  // namespace BoosterCatalogue
