// Costs of the secure preference store. Goals: a cached read or write under 5 us; a Save of the
// few entries an attempt changes well under 1 ms (the game saves at every attempt's end, scene
// change and trip to the background, on the main loop); a Save of 100 changed entries under 5 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"
#include "state/secure_prefs.h"

namespace {
// A private data folder for one benchmark, removed afterwards.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = std::filesystem::temp_directory_path() / "grenadier-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    m_dir = pattern;
    Paths::SetDataDir(m_dir);
    Settings::Load();
    PlayerPrefs::Open(m_dir);
    CPlayerPrefs::ResetCachesForTesting();
  }
  ~BenchStore() {
    PlayerPrefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

 private:
  std::filesystem::path m_dir;
};

void BM_FirstRead(benchmark::State& state) {
  BenchStore store;
  CPlayerPrefs::SetInt("coins", 3000);
  for (auto _ : state) {
    state.PauseTiming();
    CPlayerPrefs::ResetCachesForTesting();  // as at the first read after start-up
    state.ResumeTiming();
    benchmark::DoNotOptimize(CPlayerPrefs::GetInt("coins", 0));
  }
}
BENCHMARK(BM_FirstRead)->Unit(benchmark::kMicrosecond);

void BM_CachedGetInt(benchmark::State& state) {
  BenchStore store;
  CPlayerPrefs::SetInt("coins", 3000);
  for (auto _ : state)
    benchmark::DoNotOptimize(CPlayerPrefs::GetInt("coins", 0));
}
BENCHMARK(BM_CachedGetInt)->Unit(benchmark::kMicrosecond);

void BM_CachedSetString(benchmark::State& state) {
  BenchStore store;
  const std::string values[] = {"Tiếng Việt", "English"};
  CPlayerPrefs::SetString("language_name", values[0]);
  size_t i = 0;
  for (auto _ : state)
    CPlayerPrefs::SetString("language_name", values[++i % 2]);
}
BENCHMARK(BM_CachedSetString)->Unit(benchmark::kMicrosecond);

void BM_Save100(benchmark::State& state) {
  BenchStore store;
  std::vector<std::string> keys;
  for (int k = 0; k < 100; ++k)
    keys.push_back("hight_score" + std::to_string(k));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (const auto& key : keys)
      CPlayerPrefs::SetInt(key, round);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlayerPrefs::Save());
  }
}
BENCHMARK(BM_Save100)->Unit(benchmark::kMillisecond);

// What the game saves at the end of an attempt, at a scene change or when it goes to the
// background: the handful of entries an attempt changes.
void BM_SaveAttemptEnd(benchmark::State& state) {
  BenchStore store;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    CPlayerPrefs::SetInt("num_attempt_level_7", round);
    CPlayerPrefs::SetInt("hight_score7", 3000 + round);
    CPlayerPrefs::SetInt("coins", 5000 + round);
    state.ResumeTiming();
    CPlayerPrefs::Save();
  }
}
BENCHMARK(BM_SaveAttemptEnd)->Unit(benchmark::kMicrosecond);

// A save with nothing changed (focus lost twice, a scene change right after an attempt's end).
void BM_SaveUnchanged(benchmark::State& state) {
  BenchStore store;
  CPlayerPrefs::SetInt("coins", 5000);
  CPlayerPrefs::Save();
  for (auto _ : state)
    CPlayerPrefs::Save();
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMicrosecond);
}  // namespace
