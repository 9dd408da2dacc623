#include "play/attacks.h"

#include <filesystem>
#include <system_error>

#include "platform/core/paths.h"

namespace {
std::string LevelAsset(int level) {
  return "levels/Level_" + std::to_string(level);
}
}  // namespace

void Attacks::Bind(Binder<Attacks>& b) {
  b.Field("GrenadeCount", &Attacks::GrenadeCount);
  b.Field("EliminateCount", &Attacks::EliminateCount);
  b.Field("playerPosition", &Attacks::playerPosition);
  b.Field("topographic", &Attacks::topographic);
  b.Field("score", &Attacks::score);
  b.Field("delayEnd", &Attacks::delayEnd);
  b.Field("watchRight", &Attacks::watchRight);
  b.Field("attacks", &Attacks::attacks);
}

std::optional<Attacks> Attacks::Load(int level, std::string& error) {
  auto record = Assets::LoadRecord<Attacks>(LevelAsset(level), error);
  if (!record) return record;
  const std::string file = LevelAsset(level) + ".json";
  auto fail = [&](const std::string& field, const std::string& what) {
    error = "ASSETS: " + file + ": /" + field + ": " + what;
    return std::nullopt;
  };
  if (!record->topographic) return fail("topographic", "a level needs its layout");
  if (record->GrenadeCount < 0) return fail("GrenadeCount", "must not be negative");
  if (record->EliminateCount < 0) return fail("EliminateCount", "must not be negative");
  if (record->score < 0) return fail("score", "must not be negative");
  return record;
}

bool Attacks::Exists(int level) {
  std::error_code ec;
  return level >= 1 &&
         std::filesystem::is_regular_file(Paths::AssetDir() / (LevelAsset(level) + ".json"), ec);
}
