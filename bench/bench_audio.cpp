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

// Music is synthesised as it plays: the cost of one second of each loop, read as the device
// reads it. Under 10 ms is under 1 % of a core.
void BM_StreamOneSecond(benchmark::State& state, std::string name) {
  std::optional<AudioClip> clip = AudioSynth::Render(name);
  std::unique_ptr<AudioStream> stream = clip->openStream(true);
  std::vector<int16_t> block(1024 * 2);
  for (auto _ : state)
    for (int k = 0; k < 44100 / 1024; ++k)
      stream->Read(block.data(), 1024);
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
  for (const std::string& name : AudioSynth::ClipNames()) {
    benchmark::RegisterBenchmark(("BM_RenderClip/" + name).c_str(), BM_RenderClip, name)
        ->Unit(benchmark::kMillisecond);
    if (name.rfind("Music_", 0) == 0)
      benchmark::RegisterBenchmark(("BM_StreamOneSecond/" + name).c_str(), BM_StreamOneSecond, name)
          ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
}  // namespace

BENCHMARK(BM_RenderAllSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();
