#pragma once
// A level as one short text a player can paste into a message and another install can import:
//
//   GRN1:<Base64 of the level file, zlib-compressed>:<CRC-32 of the level file, 8 hex digits>
//
// The version (1) says how the rest is written; a later game that changes the format bumps it,
// and an older game refuses such a text with a message saying so rather than misreading it. The
// checksum catches a text cut short or changed in transit. Decoding is bounded: the text, the
// compressed data and the level it inflates to each have a size cap, so a hostile text can cost
// at most a few hundred kilobytes and never crash or hang the game. Decoding checks only the
// envelope; the level inside is validated as any level file is (player_levels.h).

#include <optional>
#include <string>
#include <string_view>

namespace LevelShare {
/// The prefix of this version's texts.
inline constexpr std::string_view kPrefix = "GRN1:";
/// The longest level file a text may carry, and the longest text accepted (bytes).
inline constexpr size_t kMaxLevelBytes = 256 * 1024;
inline constexpr size_t kMaxTextBytes = 128 * 1024;

/// The share text of a level file's bytes. Empty when the level is over kMaxLevelBytes.
std::string Encode(std::string_view levelFile);
/// The level file a share text carries, or nullopt with the string-table key of what is wrong
/// in `error` ("share.error.*": not a level code, a newer version's, incomplete, damaged, too
/// long). Spaces and line breaks around and
/// inside the text (as messengers add them) are ignored.
std::optional<std::string> Decode(std::string_view text, std::string& error);
}  // namespace LevelShare
