/*
 * Turns a level file into a pasteable text and back. Encode compresses the bytes, writes them as
 * Base64 and adds a checksum of the uncompressed level; Decode undoes this in reverse, stopping at
 * the first step that fails with a message key. No state is kept between calls, and `error` is
 * written only on failure.
 */
#include "level/level_share.h"

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/data/crypto.h"

namespace LevelShare {
namespace {
uint32_t Crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The zero padding matters, as Decode demands exactly eight digits: 0x1a2b becomes "00001a2b". The
// ninth char holds the terminator.
std::string Hex8(uint32_t value) {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", value);
  return out;
}

// Inflates `in` into at most `cap` bytes; nullopt when it is not zlib data or inflates past cap.
std::optional<std::string> Inflate(const Crypto::Bytes& in, size_t cap) {
  // Zeroed because inflateInit reads the allocator fields, where null selects zlib's defaults.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char chunk[16 * 1024];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, sizeof chunk - z.avail_out);
    // Checked after each chunk, so the output passes the cap by at most one chunk before the loop
    // ends.
    if (out.size() > cap) rc = Z_MEM_ERROR;
    // No progress possible: the data ended before the stream did.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) rc = Z_DATA_ERROR;
  }
  // Bytes left over after the stream's end are refused too.
  const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  if (!whole) return std::nullopt;
  return out;
}
}  // namespace

std::string Encode(std::string_view levelFile) {
  if (levelFile.size() > kMaxLevelBytes) return {};
  // The worst-case size, so compress2 has room; it then overwrites `size` with the length actually
  // used.
  uLongf size = compressBound(static_cast<uLong>(levelFile.size()));
  Crypto::Bytes packed(size);
  if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(levelFile.data()),
                static_cast<uLong>(levelFile.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  packed.resize(size);
  return std::string(kPrefix) + Crypto::Base64Encode(packed) + ":" + Hex8(Crc32(levelFile));
}

std::optional<std::string> Decode(std::string_view text, std::string& error) {
  // Each error is a key of the string table: the screen that imports says it in the player's
  // language.
  if (text.size() > kMaxTextBytes) {
    error = "share.error.too_long";
    return std::nullopt;
  }
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  // Two prefix tests tell the cases apart: "GRN2:" passes this one and fails the next, so it is
  // reported as a newer version.
  if (compact.rfind("GRN", 0) != 0) {
    error = "share.error.not_a_code";
    return std::nullopt;
  }
  if (compact.rfind(kPrefix, 0) != 0) {
    error = "share.error.newer_version";
    return std::nullopt;
  }
  const std::string_view body = std::string_view(compact).substr(kPrefix.size());
  const size_t colon = body.rfind(':');
  // Exactly eight characters must follow the last colon; a text cut short in its checksum stops
  // here.
  if (colon == std::string_view::npos || body.size() - colon - 1 != 8) {
    error = "share.error.incomplete";
    return std::nullopt;
  }
  const auto packed = Crypto::Base64Decode(body.substr(0, colon));
  const auto crc = Crypto::FromHex(body.substr(colon + 1));
  if (!packed || !crc || crc->size() != 4) {
    error = "share.error.damaged";
    return std::nullopt;
  }
  auto level = Inflate(*packed, kMaxLevelBytes);
  if (!level) {
    error = "share.error.damaged";
    return std::nullopt;
  }
  // The first byte is the highest, matching Hex8's digit order: 12 34 56 78 gives 0x12345678.
  const uint32_t want = (uint32_t{(*crc)[0]} << 24) | (uint32_t{(*crc)[1]} << 16) |
                        (uint32_t{(*crc)[2]} << 8) | uint32_t{(*crc)[3]};
  if (Crc32(*level) != want) {
    error = "share.error.damaged";
    return std::nullopt;
  }
  return level;
}
}  // namespace LevelShare
