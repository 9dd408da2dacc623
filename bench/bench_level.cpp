// A whole level attempt replayed headless from its stored solution, and the frame of one big
// blast.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/level_run.h"
#include "platform/physics/rigidbody2d.h"
#include "play/attacks.h"
#include "play/grenade.h"
#include "support/harness.h"

namespace {
// The busiest shipped level: two enemies, a wall and a back wall, two throws and a chain.
constexpr int kBusiestLevel = 6;

// Times opening the level together with playing it. Each iteration gets a fresh GameHarness, so
// nothing carries over from one attempt to the next, and building and destroying it stay off the
// clock.
void BM_AttemptHeadless(benchmark::State& state) {
  double gameSeconds = 0;
  int won = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<GameHarness>();
    state.ResumeTiming();
    std::string error;
    if (!OpenLevel(game->session(), kBusiestLevel, error)) {
      // After SkipWithError the loop has to be left by hand, or the attempt would go on with a
      // level that did not open.
      state.SkipWithError(error.c_str());
      break;
    }
    // Read only once OpenLevel has succeeded. The cast drops any fraction of the angle, so 45.9
    // would become 45.
    std::vector<ScriptedThrow> throws;
    for (const Attack& a : GrenadeController::attacks->attacks)
      throws.push_back({static_cast<int>(a.angel), a.force, a.delay});
    const LevelResult r = PlayThrows(game->session(), throws);
    gameSeconds += r.game_seconds;
    won += r.won ? 1 : 0;
    ++runs;
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  // kIsRate divides the summed game time by the measured time: 30 game seconds played in 0.1 s are
  // reported as 300.
  state.counters["game_s_per_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  // The share of attempts won, where 1 means every replay won. The test on runs avoids 0 / 0 when
  // the first level does not open.
  state.counters["won"] = runs ? static_cast<double>(won) / runs : 0;
}
BENCHMARK(BM_AttemptHeadless)->Unit(benchmark::kMillisecond);

void BM_BlastFrame(benchmark::State& state) {
  size_t reached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<GameHarness>();
    const Template* drum = TestTemplate(R"({"name": "Drum", "tag": "Box Drum", "components": [
        {"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D", "size": [0.4, 0.4]}]})");
    // Places a drum every 18 degrees at radii 1.5, 1.55, 1.6 and 1.65 in turn, all well inside the
    // grenade's radius of 3. For i = 5 the angle is 90 degrees and r is 1.55, which gives about
    // (0, 1.55).
    for (int i = 0; i < 20; ++i) {
      const float a = static_cast<float>(i) * 6.2831853f / 20;
      const float r = 1.5f + 0.05f * static_cast<float>(i % 4);
      Instantiate(drum, Vector3{r * std::cos(a), r * std::sin(a), 0});
    }
    GameObject* o = Instantiate(TestTemplate(R"({"name": "Grenade", "tag": "Grenade",
        "components": [{"type": "Rigidbody2D", "gravityScale": 0},
                       {"type": "CircleCollider2D", "radius": 0.15},
                       {"type": "GrenadeScripts", "radius": 3}]})"));
    auto* g = o->GetComponent<GrenadeScripts>();
    // No throw comes before this blast, so the flags are set directly.
    g->shoot = g->isShoot = true;
    // Hands the placed positions to the physics before the clock starts, which keeps that work out
    // of the measurement.
    Physics2D::SyncTransforms();
    state.ResumeTiming();
    g->noboom();
    // Taken between the blast and the frame, so it counts what noboom itself gathered.
    reached = g->effecteds.size();
    game->Frame();
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  state.counters["bodies"] = static_cast<double>(reached);
}
BENCHMARK(BM_BlastFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
