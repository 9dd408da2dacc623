#include "platform/core/random.h"

namespace {
// xoshiro128** seeded through splitmix64: small, fast and the same on every platform, unlike
// the standard distributions whose outputs vary between library versions.
uint32_t g_state[4];

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}

uint32_t Next() {
  const uint32_t result = Rotl(g_state[1] * 5, 7) * 9;
  const uint32_t t = g_state[1] << 9;
  g_state[2] ^= g_state[0];
  g_state[3] ^= g_state[1];
  g_state[1] ^= g_state[2];
  g_state[0] ^= g_state[3];
  g_state[2] ^= t;
  g_state[3] = Rotl(g_state[3], 11);
  return result;
}

struct Seeder {
  Seeder() { Random::InitState(0x6772656E61646572ull); }
} g_seeder;
}  // namespace

namespace Random {
void InitState(uint64_t seed) {
  uint64_t s = seed;
  uint64_t a = SplitMix(s), b = SplitMix(s);
  g_state[0] = static_cast<uint32_t>(a);
  g_state[1] = static_cast<uint32_t>(a >> 32);
  g_state[2] = static_cast<uint32_t>(b);
  g_state[3] = static_cast<uint32_t>(b >> 32);
}

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift keeps the mapping free of modulo bias for the small spans games use.
  uint64_t r = (static_cast<uint64_t>(Next()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<int64_t>(r));
}

float value() {
  return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1);
}

float Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}
}  // namespace Random
