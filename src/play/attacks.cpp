#include "play/attacks.h"

#include <filesystem>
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
  return record;
}

bool Attacks::Exists(int level) {
  std::error_code ec;
  return level >= 1 &&
         std::filesystem::is_regular_file(Paths::AssetDir() / (LevelAsset(level) + ".json"), ec);
}
