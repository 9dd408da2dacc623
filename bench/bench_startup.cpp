// Cold start inside one process: from nothing loaded (no asset cached, a new save folder) to the
// first frame of the start-up scene, which takes input. scripts/cold-start.sh measures the whole
// process, headless and in the window; this isolates the game's own share and its parts.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game_session.h"
#include "platform/core/assets.h"
#include "platform/core/scene_manager.h"
#include "platform/render/sprites.h"
#include "support/harness.h"

namespace {
// The whole start: settings, the save store, the start-up scene and its first frame.
void BM_StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<TempDir>();
    Assets::ClearCache();
    auto session = std::make_unique<GameSession>();
    SessionConfig config;
    config.dataDir = data->path();
    state.ResumeTiming();
    std::string error;
    if (!session->Start(config, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    session->Step();
    state.PauseTiming();
    session.reset();
    data.reset();
    state.ResumeTiming();
  }
}

// The parts: the sprite recipes (read and tessellated once per run) and the start-up scene's
// objects (with the services it brings).
void BM_LoadSprites(benchmark::State& state) {
  for (auto _ : state) {
    SpriteLibrary sprites;
    if (!sprites.LoadDefault()) {
      state.SkipWithError("sprites.json did not load");
      break;
    }
    benchmark::DoNotOptimize(sprites.Count());
  }
}

void BM_BuildStartScene(benchmark::State& state) {
  GameHarness game;
  std::string error;
  SceneManager::LoadSceneNow(0, error);  // everything it needs is cached from here on
  for (auto _ : state) {
    state.PauseTiming();
    Assets::ClearCache();  // the scene file and its templates are read again, as at a start
    state.ResumeTiming();
    if (!SceneManager::LoadSceneNow(0, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
}
}  // namespace

BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildStartScene)->Unit(benchmark::kMillisecond);
