#pragma once
// A picture held in memory: what an ad network hands over for a native ad's image, icon and
// ad-choices logo. Tightly packed 8-bit R, G, B, A per pixel, rows from the top.

#include <cstdint>
#include <memory>
#include <vector>

struct Texture2D {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// Pictures are shared, read-only, between the network's ad and whoever shows it; null is "none".
using TextureRef = std::shared_ptr<const Texture2D>;
