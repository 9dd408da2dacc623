#pragma once
// The level check: every shipped level replayed from its stored solution.

#include <cstdint>
#include <cstdio>

/// Loads assets/levels/Level_1.json, Level_2.json, ... (up to the first number with no file) in
/// order and plays each one's `attacks` headless, each in a fresh session with its own temporary
/// data folder and the seed `seed`. Prints one line per level to `out` (one JSON object per
/// line with `json`). Returns 0 when every level loads and is won by its solution, else 1 (also
/// when there is no level at all).
int CheckLevels(bool json, uint64_t seed = 1, std::FILE* out = stdout);
