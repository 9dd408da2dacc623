#pragma once
// The game's one seeded random source. Every random choice of the game goes through it, so a
// run with a fixed seed (tests, --seed, the level check) repeats exactly on every machine.

#include <cstdint>

namespace Random {
void InitState(uint64_t seed);
/// Integer in [minInclusive, maxExclusive); returns min when the range is empty.
int Range(int minInclusive, int maxExclusive);
/// Float in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
/// Float in [0, 1], both ends included.
float value();
}  // namespace Random
