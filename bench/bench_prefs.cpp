// Costs of the secure preference store. Goals: a cached read or write under 5 us; a Save of 100
// changed entries under 5 ms (it syncs the journal to disk, so this depends on the storage).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "level/secure_prefs.h"
#include "platform/core/paths.h"
#include "platform/data/prefs_store.h"
#include "platform/core/settings.h"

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
}  // namespace
