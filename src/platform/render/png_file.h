#pragma once
// Writing frames as PNG files.
//
// The screenshots of tests, tools and replays are mostly flat colour, so rows filtered against
// their left neighbour compress well even at zlib's fastest level, which costs a small part of
// what the default level does.

#include <filesystem>
#include <string>

struct FrameImage;

/// zlib levels: 1 is the fastest, 9 the smallest.
inline constexpr int kPngFastest = 1;
inline constexpr int kPngSmallest = 9;

/// Writes `image` (8-bit RGBA) to `file` as a PNG at zlib `level` (1..9), through a temporary
/// file renamed into place, so a reader never sees half a picture. False with `error` set when
/// the image is empty or the file cannot be written.
bool WritePng(const FrameImage& image, const std::filesystem::path& file, int level,
              std::string& error);
