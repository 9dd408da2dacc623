// Synthesis of the game's clips, which the window pays for at start-up: each clip alone, and
// every clip rendered side by side as AudioClips::Preload does it.
#include <benchmark/benchmark.h>

#include <future>

#include "platform/audio/audio_synth.h"

namespace {
void BM_RenderClip(benchmark::State& state, std::string name) {
  for (auto _ : state)
    benchmark::DoNotOptimize(AudioSynth::Render(name));
}

void BM_RenderAllSideBySide(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::future<std::optional<AudioClip>>> jobs;
    for (const std::string& name : AudioSynth::ClipNames())
      jobs.push_back(std::async(std::launch::async, [name] { return AudioSynth::Render(name); }));
    for (auto& j : jobs)
      benchmark::DoNotOptimize(j.get());
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const std::string& name : AudioSynth::ClipNames())
    benchmark::RegisterBenchmark(("BM_RenderClip/" + name).c_str(), BM_RenderClip, name)
        ->Unit(benchmark::kMillisecond);
  return true;
}();
}  // namespace

BENCHMARK(BM_RenderAllSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();
