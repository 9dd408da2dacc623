#include "play/attacks.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/core/paths.h"

namespace {
std::string LevelAsset(int level) {
  return "levels/Level_" + std::to_string(level);
}

// A float field in [lo, hi], with the range in the error.
template <class T>
typename Binder<T>::Parser FloatIn(float T::*member, float lo, float hi, const char* units) {
  return CheckedField<T, float>(member, [lo, hi, units](const float& v) -> std::string {
    if (v >= lo && v <= hi) return "";
    std::ostringstream range;
    range << "expected a number from " << lo << " to " << hi << units;
    return range.str();
  });
}
}  // namespace

void Attack::Bind(Binder<Attack>& b) {
  b.Custom("angel", FloatIn(&Attack::angel, -kMaxAimDegrees, kMaxAimDegrees, " (degrees)"));
  b.Custom("force", FloatIn(&Attack::force, 0, 1, " (the throw length)"));
  b.Custom("delay", FloatIn(&Attack::delay, 0, kMaxThrowDelay, " (seconds)"));
}

void Attacks::Bind(Binder<Attacks>& b) {
  b.Custom("GrenadeCount", IntegerIn(&Attacks::GrenadeCount, 0, kMaxLevelGrenades));
  b.Custom("EliminateCount", IntegerIn(&Attacks::EliminateCount, 0, kMaxLevelEnemies));
  b.Custom("playerPosition", WorldPosition(&Attacks::playerPosition));
  b.Field("topographic", &Attacks::topographic);
  b.Custom("score", IntegerIn(&Attacks::score, 0, kMaxLevelScore));
  b.Field("delayEnd", &Attacks::delayEnd, {0, kMaxThrowDelay, "seconds"});
  b.Field("watchRight", &Attacks::watchRight);
  b.Field("attacks", &Attacks::attacks);
}

namespace {
// A level is read at the start of every attempt. Its parsed record is kept while the file keeps
// its size and modification time, so a replay neither parses it again nor builds another copy
// of its layout template (templates live as long as the process). A file that fails to load is
// never kept: it is read again, and reports its error, every time.
struct ParsedLevel {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  uint64_t generation = 0;
  Attacks record;
};

std::map<std::string, ParsedLevel, std::less<>>& ParsedLevels() {
  static std::map<std::string, ParsedLevel, std::less<>> levels;
  return levels;
}

// Size and modification time of `path`; false when either cannot be read.
bool Stamp(const std::filesystem::path& path, std::uintmax_t& size,
           std::filesystem::file_time_type& modified) {
  std::error_code ec;
  size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  modified = std::filesystem::last_write_time(path, ec);
  return !ec;
}

// Enemies a node brings: its own EliminateScripts and those of the templates it instances, with
// their children's.
int CountEnemies(const TemplateNode& node) {
  int n = node.instanceOf ? CountEnemies(node.instanceOf->root()) : 0;
  for (const auto& c : node.components)
    if (c.type && c.type->name == "EliminateScript") ++n;
  for (const auto& child : node.children)
    n += CountEnemies(child);
  return n;
}

std::optional<Attacks> Parse(int level, std::string& error) {
  auto record = Assets::LoadRecord<Attacks>(LevelAsset(level), error);
  if (!record) return record;
  const std::string file = LevelAsset(level) + ".json";
  auto fail = [&](const std::string& field, const std::string& what) {
    error = "ASSETS: " + file + ": /" + field + ": " + what;
    return std::nullopt;
  };
  if (!record->topographic) return fail("topographic", "a level needs its layout");
  // Every enemy watches the blasts and the others each step; a layout of hundreds would make an
  // attempt last minutes. The counter already stops at kMaxLevelEnemies, and so does the layout.
  const int enemies = CountEnemies(record->topographic->root());
  if (enemies > kMaxLevelEnemies)
    return fail("topographic", "a level holds at most " + std::to_string(kMaxLevelEnemies) +
                                   " enemies, this one " + std::to_string(enemies));
  return record;
}
}  // namespace

std::optional<Attacks> Attacks::Load(int level, std::string& error) {
  const std::string path = (Paths::AssetDir() / (LevelAsset(level) + ".json")).string();
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  // Taken before reading: a file rewritten meanwhile carries a newer stamp next time.
  const bool stamped = Stamp(path, size, modified);
  auto& levels = ParsedLevels();
  if (stamped) {
    auto it = levels.find(path);
    if (it != levels.end() && it->second.size == size && it->second.modified == modified &&
        it->second.generation == Assets::CacheGeneration())
      return it->second.record;
  }
  levels.erase(path);
  auto record = Parse(level, error);
  if (record && stamped)
    levels[path] = ParsedLevel{size, modified, Assets::CacheGeneration(), *record};
  return record;
}

bool Attacks::Exists(int level) {
  std::error_code ec;
  return level >= 1 &&
         std::filesystem::is_regular_file(Paths::AssetDir() / (LevelAsset(level) + ".json"), ec);
}
