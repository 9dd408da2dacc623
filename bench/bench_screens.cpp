// Frame times of whole screens, as a player on the software window sees them: a scripted journey
// (docs/journeys/win-level-1-next.txt: the level map, level 1 won with one throw, the complete
// dialog counting the reward in, Next, the loading of level 2) replayed headless with every frame
// drawn by the software path the window uses. Each frame is the game's step and its drawing
// (what the window adds, handing the pixels to the display server, is not in it).
//
// The frame times are counters (worst and median, all frames and the complete dialog's), and a
// histogram of the dialog's frames is printed once per run to standard error.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/paths.h"
#include "platform/render/render_system.h"
#include "platform/ui/input.h"
#include "state/secure_prefs.h"
#include "support/harness.h"
#include "ui/complete_dialog.h"

namespace {
struct Journey {
  std::vector<double> all;       // milliseconds per frame
  std::vector<double> dialog;    // frames while the complete dialog is up
  std::vector<double> at;        // game seconds at the start of each frame
  std::vector<double> drawing;   // milliseconds of each frame spent drawing it
  std::vector<int64_t> painted;  // pictures the atlas painted in each frame
  std::vector<int64_t> texts;    // text textures made in each frame
  std::vector<double> deriving;  // milliseconds of each frame spent deriving record ciphers
  int64_t derivedOnMain = 0;     // record ciphers the main thread derived itself, start included
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

void PrintHistogram(const char* label, const std::vector<double>& ms) {
  static constexpr double kEdges[] = {1, 2, 4, 8, 12, 16.7, 25, 33, 50, 100, 1e9};
  int counts[std::size(kEdges)] = {};
  for (double t : ms) {
    size_t b = 0;
    while (t > kEdges[b])
      ++b;
    ++counts[b];
  }
  std::fprintf(stderr, "%s: %zu frames, median %.2f ms, p99 %.2f ms, worst %.2f ms\n", label,
               ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
  double from = 0;
  for (size_t b = 0; b < std::size(kEdges); ++b) {
    if (counts[b] > 0) {
      if (kEdges[b] > 1e8)
        std::fprintf(stderr, "  > %5.1f ms  %4d\n", from, counts[b]);
      else
        std::fprintf(stderr, "  %5.1f-%5.1f ms  %4d\n", from, kEdges[b], counts[b]);
    }
    from = kEdges[b];
  }
}

bool RunJourney(const std::string& file, Journey& out, std::string& error) {
  std::ifstream in(Paths::AssetDir().parent_path() / "docs" / "journeys" / file);
  if (!in) {
    error = "cannot read docs/journeys/" + file;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<InputEvent> script;
  if (!ParseInputScript(text.str(), file, script, error)) return false;
  // A first start of a new install, as far as the record ciphers go.
  CPlayerPrefs::ResetCachesForTesting();
  const int64_t derivedBefore = CPlayerPrefs::DerivationsOnCaller();
  GameHarness game({.scene = 0});
  if (!game.startError().empty()) {
    error = game.startError();
    return false;
  }
  RenderDevice& device = game.AttachRenderDevice();
  // As the window paints its pictures.
  if (device.Atlas()) device.Atlas()->SetPaintBudget(SpriteAtlas::kWindowPaintBudget);
  // Drawn apart from the step (where the engine would draw it), to tell the two costs apart.
  RenderSystem& render = game.engine().GetSystem<RenderSystem>();
  render.SetRenderEveryFrame(false);
  game.input().PlayScript(std::move(script));
  using Clock = std::chrono::steady_clock;
  auto since = [](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
  };
  while (!game.input().scriptFinished() && !Application::isQuitting()) {
    const auto start = Clock::now();
    const double derivingBefore = CPlayerPrefs::SecondsDerivingOnCaller();
    game.Frame();
    out.deriving.push_back((CPlayerPrefs::SecondsDerivingOnCaller() - derivingBefore) * 1000);
    const auto drawn = Clock::now();
    const int64_t paintedBefore = device.Atlas() ? device.Atlas()->PaintedCount() : 0;
    const int64_t textsBefore = device.Text().TexturesMade();
    render.RenderFrame();
    out.painted.push_back((device.Atlas() ? device.Atlas()->PaintedCount() : 0) - paintedBefore);
    out.texts.push_back(device.Text().TexturesMade() - textsBefore);
    out.drawing.push_back(since(drawn));
    // For a profile of one frame's drawing: GRENADIER_BENCH_DRAW_AT=seconds draws it 300 times.
    static const char* repeatAt = std::getenv("GRENADIER_BENCH_DRAW_AT");
    if (repeatAt && std::fabs(static_cast<double>(out.all.size()) * GameSession::kHeadlessFrame -
                              std::atof(repeatAt)) < 0.5 * GameSession::kHeadlessFrame) {
      for (int i = 0; i < 300; ++i)
        render.RenderFrame();
    }
    const double ms = since(start);
    out.all.push_back(ms);
    out.at.push_back(static_cast<double>(out.at.size()) * GameSession::kHeadlessFrame);
    if (CompleteDialog::instance) out.dialog.push_back(ms);
  }
  out.derivedOnMain = CPlayerPrefs::DerivationsOnCaller() - derivedBefore;
  return true;
}

void BM_JourneyWinLevel(benchmark::State& state) {
  Journey last;
  for (auto _ : state) {
    Journey j;
    std::string error;
    if (!RunJourney("win-level-1-next.txt", j, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    last = std::move(j);
  }
  state.counters["worst_ms"] = Percentile(last.all, 1.0);
  state.counters["median_ms"] = Percentile(last.all, 0.5);
  state.counters["dialog_worst_ms"] = Percentile(last.dialog, 1.0);
  state.counters["dialog_p99_ms"] = Percentile(last.dialog, 0.99);
  state.counters["dialog_median_ms"] = Percentile(last.dialog, 0.5);
  state.counters["dialog_frames"] = static_cast<double>(last.dialog.size());
  // Key derivations that held a frame up (the goal: none over 2 ms).
  state.counters["derive_worst_ms"] = Percentile(last.deriving, 1.0);
  state.counters["derived_on_main"] = static_cast<double>(last.derivedOnMain);
  PrintHistogram("win-level-1-next, all frames", last.all);
  PrintHistogram("win-level-1-next, complete dialog", last.dialog);
  // Where the slowest frames fall in the journey.
  std::vector<size_t> order(last.all.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return last.all[a] > last.all[b]; });
  std::fprintf(stderr, "slowest frames:");
  for (size_t i = 0; i < std::min<size_t>(8, order.size()); ++i)
    std::fprintf(stderr, " %.2f ms (drawing %.2f, %d pictures painted, %d texts) at %.2f s;",
                 last.all[order[i]], last.drawing[order[i]],
                 static_cast<int>(last.painted[order[i]]), static_cast<int>(last.texts[order[i]]),
                 last.at[order[i]]);
  std::fprintf(stderr, "\n");
}
BENCHMARK(BM_JourneyWinLevel)->Unit(benchmark::kMillisecond)->Iterations(1);

// The shop as a player walks through it (docs/journeys/shop-buy-character.txt: the map, the
// shop's tabs, back to the map, a level): its frames and those while the shop scene is open.
void BM_JourneyShop(benchmark::State& state) {
  Journey last;
  for (auto _ : state) {
    Journey j;
    std::string error;
    if (!RunJourney("shop-buy-character.txt", j, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    last = std::move(j);
  }
  state.counters["worst_ms"] = Percentile(last.all, 1.0);
  state.counters["p99_ms"] = Percentile(last.all, 0.99);
  state.counters["median_ms"] = Percentile(last.all, 0.5);
  PrintHistogram("shop-buy-character, all frames", last.all);
}
BENCHMARK(BM_JourneyShop)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
