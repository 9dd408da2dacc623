/*
 * Finds, validates, numbers and writes player level files, and keeps star records for them. Text
 * to be stored passes the size limit and Parse before anything is written, whether it arrives
 * through Save, SaveOver or Import; Load puts files on disk through the same two checks, and
 * ListIn uses it to report broken ones. NumberOf decides which file names count, for listing,
 * numbering and stars alike. Nothing is cached between calls: the folder and the stored
 * preferences are the only state.
 */
#include "level/player_levels.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <system_error>

#include <zlib.h>

#include "level/level_share.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "state/secure_prefs.h"

namespace PlayerLevels {
namespace {
constexpr std::string_view kStem = "My_Level_";
constexpr std::string_view kExtension = ".json";

// N of "My_Level_N.json", or 0.
int NumberOf(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // Demanding more than stem plus extension leaves at least one character between them, so the
  // length below cannot wrap and digits[0] exists.
  if (name.size() <= kStem.size() + kExtension.size() || name.rfind(kStem, 0) != 0 ||
      !name.ends_with(kExtension))
    return 0;
  const std::string_view digits =
      std::string_view(name).substr(kStem.size(), name.size() - kStem.size() - kExtension.size());
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // from_chars stops at the first non-digit and reports overflow, so the whole middle must be
  // consumed. Refusing a leading zero leaves each number one spelling: "My_Level_12.json" gives
  // 12, "My_Level_012.json" gives 0.
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || digits[0] == '0')
    return 0;
  return n;
}

// The store key of a level's stars: its number and a checksum of its bytes. Empty when the
// file cannot be read.
std::string StarsKey(const std::filesystem::path& path) {
  const int number = NumberOf(path);
  std::error_code ec;
  if (number == 0 || !std::filesystem::is_regular_file(path, ec)) return {};
  const auto bytes = Files::Read(path);
  if (!bytes) return {};
  const uLong sum =
      crc32(0L, reinterpret_cast<const Bytef*>(bytes->data()), static_cast<uInt>(bytes->size()));
  // Eight hex digits and the terminator; the mask below keeps the sum to that width where unsigned
  // long is 64 bits. Level 7 with checksum 0x1a2b gets "my_level_stars7_00001a2b".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(sum & 0xffffffffUL));
  return "my_level_stars" + std::to_string(number) + "_" + hex;
}
}  // namespace

std::filesystem::path Dir() {
  return Paths::DataDir() / "levels";
}

std::optional<Attacks> Parse(const std::string& file, std::string_view text, std::string& error) {
  // With exceptions turned off, malformed text comes back as a discarded value instead of
  // throwing.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "LEVEL: " + file + ": not a JSON object";
    return std::nullopt;
  }
  auto record = Assets::RecordFromJson<Attacks>(file, j, error);
  if (!record) return std::nullopt;
  if (!record->topographic) {
    error = "LEVEL: " + file + ": /topographic: a level needs its layout";
    return std::nullopt;
  }
  return record;
}

std::optional<Attacks> Load(const std::filesystem::path& path, std::string& error) {
  const std::string file = path.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "LEVEL: " + file + ": not a regular file";
    return std::nullopt;
  }
  // The size is checked before the read, so an oversized file is never pulled into memory.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    error = "LEVEL: " + file + ": larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  const auto text = Files::Read(path);
  if (!text) {
    error = "LEVEL: " + file + ": cannot be read";
    return std::nullopt;
  }
  return Parse(file, *text, error);
}

std::vector<Entry> List() {
  return ListIn(Dir());
}

std::vector<Entry> ListIn(const std::filesystem::path& dir) {
  std::vector<Entry> out;
  std::error_code ec;
  // The error_code overload turns a missing folder into an empty range, so a player with no levels
  // gets an empty list.
  for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
    const int n = NumberOf(item.path());
    if (n == 0) continue;
    Entry e{item.path(), n, {}};
    // Only the error is wanted here; the parsed record is dropped.
    Load(item.path(), e.error);
    out.push_back(std::move(e));
  }
  // Directory iteration has no specified order.
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.number < b.number; });
  return out;
}

std::optional<std::filesystem::path> Save(std::string_view text, std::string& error) {
  // Load refuses a larger file: saving one would keep a level that can never be opened.
  if (text.size() > kMaxFileBytes) {
    error = "LEVEL: the new level: larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  if (!Parse("the new level", text, error)) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(Dir(), ec);
  // One above the highest number present, so gaps stay unfilled: with levels 1 and 4 on disk the
  // new one is 5.
  int next = 1;
  for (const auto& item : std::filesystem::directory_iterator(Dir(), ec))
    next = std::max(next, NumberOf(item.path()) + 1);
  const auto path = Dir() / (std::string(kStem) + std::to_string(next) + std::string(kExtension));
  if (!Files::WriteAtomically(path, std::string(text))) {
    error = "LEVEL: " + path.string() + ": cannot be written";
    return std::nullopt;
  }
  return path;
}

bool IsPlayerLevel(const std::filesystem::path& path) {
  std::error_code ec;
  // Resolving both folders makes different spellings of one place, such as relative paths or
  // symlinks, compare equal.
  const auto folder = std::filesystem::weakly_canonical(Dir(), ec);
  const auto parent = std::filesystem::weakly_canonical(path.parent_path(), ec);
  return !ec && NumberOf(path) != 0 && parent == folder;
}

std::optional<std::filesystem::path> SaveOver(const std::filesystem::path& path,
                                              std::string_view text, std::string& error) {
  if (!IsPlayerLevel(path)) {
    error = "LEVEL: " + path.string() + ": not a player level of " + Dir().string();
    return std::nullopt;
  }
  if (text.size() > kMaxFileBytes) {
    error = "LEVEL: " + path.filename().string() + ": larger than " +
            std::to_string(kMaxFileBytes) + " bytes";
    return std::nullopt;
  }
  if (!Parse(path.filename().string(), text, error)) return std::nullopt;
  if (!Files::WriteAtomically(path, std::string(text))) {
    error = "LEVEL: " + path.string() + ": cannot be written";
    return std::nullopt;
  }
  return path;
}

std::optional<std::filesystem::path> Import(std::string_view shareText, std::string& error) {
  const auto level = LevelShare::Decode(shareText, error);
  if (!level) return std::nullopt;
  return Save(*level, error);
}

std::string Export(const std::filesystem::path& path, std::string& error) {
  // Loading first keeps a broken level from being shared. The text is then read again because the
  // share text carries the file's own bytes, not a rewritten record.
  if (!Load(path, error)) return {};
  const auto text = Files::Read(path);
  if (!text) return {};
  return LevelShare::Encode(*text);
}
int BestStars(const std::filesystem::path& path) {
  const std::string key = StarsKey(path);
  // The clamp keeps an out-of-range stored value from reaching callers.
  return key.empty() ? 0 : std::clamp(CPlayerPrefs::GetInt(key, 0), 0, 3);
}

void RecordStars(const std::filesystem::path& path, int stars) {
  const std::string key = StarsKey(path);
  // An equal or lower result writes nothing, so replaying a level cannot lower its record.
  if (key.empty() || stars <= BestStars(path)) return;
  CPlayerPrefs::SetInt(key, std::clamp(stars, 0, 3));
}
}  // namespace PlayerLevels
