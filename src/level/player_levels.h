#pragma once
// Levels players make: ordinary level files (the shipped levels' format and validation), kept in
// the data folder's levels/ folder as My_Level_N.json. A file that does not load is listed with
// its error and left as it is (never rewritten or removed by the game), so a hand edit gone
// wrong can be put right; an imported level is saved under a new number, never over another.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/attacks.h"

namespace PlayerLevels {
/// The largest player level file read (bytes); a larger one is listed as broken, unread.
inline constexpr size_t kMaxFileBytes = 256 * 1024;

struct Entry {
  std::filesystem::path path;
  /// The number in the file name (My_Level_N.json).
  int number = 0;
  /// Empty when the file loads; else what is wrong with it (file, JSON path, problem).
  std::string error;
};

/// The data folder's levels/ folder.
std::filesystem::path Dir();
/// Every My_Level_N.json there, by number; other files are ignored.
std::vector<Entry> List();
/// The same for any folder of player levels (the level check's --levels-dir).
std::vector<Entry> ListIn(const std::filesystem::path& dir);

/// A level record from a level file's text, validated as a shipped level is (every field's
/// range, the layout's components and references). `file` names it in the error.
std::optional<Attacks> Parse(const std::string& file, std::string_view text, std::string& error);
/// Parse of a file on disk, refusing files over kMaxFileBytes and anything but a regular file.
std::optional<Attacks> Load(const std::filesystem::path& path, std::string& error);

/// Writes a level file's text (validated first) under the next free number; its path, or
/// nullopt with the error.
std::optional<std::filesystem::path> Save(std::string_view text, std::string& error);
/// True when `path` is a player level file of the levels folder (My_Level_N.json in Dir()).
bool IsPlayerLevel(const std::filesystem::path& path);
/// Writes a level file's text (validated first) over the player level at `path`, atomically:
/// the old file stays whole until the new one is. Refuses any path IsPlayerLevel refuses.
std::optional<std::filesystem::path> SaveOver(const std::filesystem::path& path,
                                              std::string_view text, std::string& error);
/// Saves the level a share text carries (LevelShare::Decode, then Save). On failure `error` is a
/// string-table key ("share.error.*") when the text itself is bad, else the level's load error.
std::optional<std::filesystem::path> Import(std::string_view shareText, std::string& error);
/// The share text of a saved level; empty with the error when it cannot be read.
std::string Export(const std::filesystem::path& path, std::string& error);

/// The best stars won on the saved level at `path` (0 when never won or unreadable). Stars are
/// kept for the level's number and its exact contents: a level edited afterwards starts again
/// at none, as it is another level.
int BestStars(const std::filesystem::path& path);
/// Keeps the larger of the stored stars and `stars` for the level at `path`. The caller saves.
void RecordStars(const std::filesystem::path& path, int stars);
}  // namespace PlayerLevels
