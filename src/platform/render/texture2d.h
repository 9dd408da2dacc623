#pragma once
// A picture held in memory: what an ad network hands over for a native ad's image, icon and
// ad-choices logo, or what a download decodes into. Tightly packed 8-bit R, G, B, A per pixel,
// rows from the top.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Texture2D {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// Pictures are shared, read-only, between whoever made them and whoever shows them; null is
/// "none".
using TextureRef = std::shared_ptr<const Texture2D>;

/// The largest picture DecodePicture accepts, per side: a few bytes of a compressed file can
/// claim a huge image, and a promotional picture never needs more.
inline constexpr int kMaxPictureSide = 4096;

/// Decodes a PNG, JPEG or other common picture file held in memory. Null, with `error` saying
/// why, when the bytes are not a picture or it is larger than kMaxPictureSide on a side.
TextureRef DecodePicture(std::string_view bytes, std::string& error);
