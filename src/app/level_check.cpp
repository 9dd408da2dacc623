#include "app/level_check.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/game_session.h"
#include "app/level_run.h"
#include "platform/core/paths.h"
#include "play/attacks.h"
#include "play/grenade.h"

namespace fs = std::filesystem;

namespace {
// A level's solution takes seconds; one that has not finished after this much game time has
// failed (the level clock has run out long before).
constexpr double kMaxSeconds = 400;

// A fresh folder for one level's save data, removed when the check of that level is over.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    for (int i = 0; i < 100 && m_path.empty(); ++i) {
      fs::path p = base / ("grenadier-check-" + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(p, ec)) m_path = p;
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!m_path.empty()) fs::remove_all(m_path, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

void PrintFailure(bool json, std::FILE* out, int level, const std::string& error) {
  if (json) {
    nlohmann::json j = {{"level", level}, {"won", false}, {"error", error}};
    std::fprintf(out, "%s\n", j.dump().c_str());
  } else {
    std::fprintf(out, "level %d: does not load: %s\n", level, error.c_str());
  }
}

// True when the level loads and its solution wins it.
bool CheckOne(int level, bool json, uint64_t seed, std::FILE* out) {
  ScratchDir data;
  if (data.path().empty()) {
    PrintFailure(json, out, level, "cannot make a temporary data folder");
    return false;
  }
  GameSession session;
  SessionConfig config;
  config.headless = true;
  config.dataDir = data.path();
  config.seed = seed;
  config.startScene = -1;
  std::string error;
  if (!session.Start(config, error) || !OpenLevel(session, level, error)) {
    PrintFailure(json, out, level, error);
    return false;
  }
  std::vector<ScriptedThrow> throws;
  if (const Attacks* attacks = GrenadeController::attacks) {
    for (const Attack& a : attacks->attacks)
      throws.push_back({static_cast<int>(a.angel), a.force, a.delay});
  }
  const LevelResult result = PlayThrows(session, throws, kMaxSeconds);
  if (json) {
    std::fprintf(out, "%s\n", result.ToJson().c_str());
  } else {
    std::fprintf(out, "level %d: %s, %d stars, score %d (%zu throws)\n", level,
                 result.won ? "won" : "NOT WON", result.stars, result.score, throws.size());
  }
  return result.won;
}
}  // namespace

int CheckLevels(bool json, uint64_t seed, std::FILE* out) {
  int checked = 0;
  bool ok = true;
  for (int level = 1; Attacks::Exists(level); ++level) {
    ok = CheckOne(level, json, seed, out) && ok;
    ++checked;
    std::fflush(out);
  }
  if (checked == 0) {
    std::fprintf(out, "no levels in %s\n", (Paths::AssetDir() / "levels").string().c_str());
    return 1;
  }
  return ok ? 0 : 1;
}
