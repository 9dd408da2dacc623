// The cost of an attempt by the number of enemies in its level, in two layouts: spread on shelves
// (each enemy's danger circle holds a few neighbours whatever their number) and piled, the way a
// hand-made level that drops them on top of one another piles them.
//
// Spread, the time per enemy (per_enemy) stays flat: every enemy watches for danger each frame
// while a grenade flies, its parts are kept from colliding with one another, each one killed is
// counted, and none of that makes one enemy dearer because others exist. Piled, it does not stay
// flat past the cap: Box2D 2.4's continuous collision walks every contact of the world for each
// time-of-impact event, and a pile of ragdolls pressed onto static ground makes events grow with
// the pile (measured with the cap lifted: about 2 events a step at 99 enemies, 37 at 300), so
// the step grows with the square of the pile. That is why a level holds at most
// kMaxLevelEnemies enemies: at the cap the densest pile still plays an attempt in a fraction of a
// second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/level_run.h"
#include "platform/core/assets.h"
#include "platform/core/paths.h"
#include "play/attacks.h"
#include "support/harness.h"

namespace {
constexpr int kPerShelf = 50;

// Level 1 with `enemies` enemies on shelves of kPerShelf, spaced as a crowded level spaces them,
// or (`piled`) dropped in overlapping rows onto the shelves' ends and the ground.
nlohmann::json CrowdedLevel(const std::filesystem::path& assets, int enemies, bool piled) {
  std::ifstream in(assets / "levels" / "Level_1.json");
  nlohmann::json level = nlohmann::json::parse(in);
  level["EliminateCount"] = enemies;
  auto& children = level["topographic"]["children"];
  children = nlohmann::json::array({children[0]});  // the ground the thrower stands on
  const int shelves = (enemies + kPerShelf - 1) / kPerShelf;
  for (int s = 0; s < shelves; ++s) {
    const float top = -4.0f + 2.6f * static_cast<float>(s);
    children.push_back({{"name", "Shelf " + std::to_string(s)},
                        {"position", {20, top - 0.2f}},
                        {"components", {{{"type", "TerrainBlock"}, {"size", {44, 0.4}}}}}});
  }
  for (int i = 0; i < enemies; ++i) {
    float x = -1.0f + 0.85f * static_cast<float>(i % kPerShelf);
    float y = -4.0f + 2.6f * static_cast<float>(i / kPerShelf);
    if (piled) {
      // Rows of twenty, each enemy overlapping its neighbours, a row a unit above the last.
      x = -5.0f + 0.5f * static_cast<float>(i % 20);
      y = 2.0f + static_cast<float>(i / 20);
    }
    children.push_back({{"template", "Enemy"}, {"position", {x, y}}});
  }
  return level;
}

void BM_AttemptPerEnemy(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  const bool piled = state.range(1) != 0;
  TempDir copy;
  const std::filesystem::path old = Paths::AssetDir();
  std::filesystem::copy(old, copy.path() / "assets", std::filesystem::copy_options::recursive);
  const std::string level = CrowdedLevel(copy.path() / "assets", enemies, piled).dump();
  std::ofstream(copy.path() / "assets" / "levels" / "Level_1.json", std::ios::trunc) << level;
  Paths::SetAssetDir(copy.path() / "assets");
  Assets::ClearCache();
  double gameSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<GameHarness>();
    state.ResumeTiming();
    std::string error;
    if (!OpenLevel(game->session(), 1, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // Three grenades into the crowd: every enemy watches them fly, some die, the rest stay.
    const LevelResult r =
        PlayThrows(game->session(), {{40, 0.7f, 0}, {30, 0.8f, 0}, {50, 0.6f, 0}});
    gameSeconds += r.game_seconds;
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  Paths::SetAssetDir(old);
  Assets::ClearCache();
  // Inverted rate: real time per enemy of an attempt.
  state.counters["per_enemy"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * enemies,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["game_s"] =
      state.iterations() ? gameSeconds / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_AttemptPerEnemy)
    ->ArgNames({"enemies", "piled"})
    ->ArgsProduct({{10, 30, kMaxLevelEnemies}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
}  // namespace
