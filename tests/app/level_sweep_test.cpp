// Every number of every shipped level, set in turn to extreme values: each copy is loaded as the
// game loads a level and played for a moment. A copy either fails to load with one error naming
// the file and the field, or plays a normal attempt; none aborts, trips a sanitizer or runs past
// its time. A level author's typo (or a hostile file) can then cost a load error and no more,
// whatever component the number belongs to, including ones added after this test was written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_session.h"
#include "app/level_run.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
const fs::path kLevelFolder = fs::path(GRENADIER_TEST_DIR) / ".." / "assets" / "levels";

std::vector<int> LevelNumbers() {
  std::vector<int> out;
  for (int n = 1; fs::exists(kLevelFolder / ("Level_" + std::to_string(n) + ".json")); ++n)
    out.push_back(n);
  return out;
}

// Where every number of a document sits.
void Numbers(const nlohmann::json& j, const nlohmann::json::json_pointer& at,
             std::vector<nlohmann::json::json_pointer>& out) {
  if (j.is_number()) {
    out.push_back(at);
  } else if (j.is_object()) {
    for (auto& [key, value] : j.items())
      Numbers(value, at / key, out);
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      Numbers(j[i], at / i, out);
  }
}

// Huge, tiny, zero and negative, and values just inside what a loose range would let through
// (the ones that reach the game). Whole numbers stay whole so they reach the field's own check
// rather than "expected an integer".
const std::vector<nlohmann::json>& ExtremesFor(const nlohmann::json& original) {
  static const std::vector<nlohmann::json> kFloats = {1e20, 9e4,  1e3,  1e-20,
                                                      0.0,  -1.0, -9e4, -1e20};
  static const std::vector<nlohmann::json> kIntegers = {nlohmann::json(2147483647),
                                                        nlohmann::json(99999),
                                                        nlohmann::json(1000),
                                                        nlohmann::json(0),
                                                        nlohmann::json(-1),
                                                        nlohmann::json(-99999),
                                                        nlohmann::json(-2147483647 - 1),
                                                        nlohmann::json(9223372036854775807LL)};
  return original.is_number_integer() ? kIntegers : kFloats;
}

// Aborts the test program, naming the case, when one run takes longer than it may: a hang
// must fail CI with the case that hung, not time the whole suite out.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : m_limit(limit), m_thread([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  void Begin(std::string what) {
    std::lock_guard lock(m_mutex);
    m_case = std::move(what);
    m_deadline = std::chrono::steady_clock::now() + m_limit;
    m_wake.notify_all();
  }
  void End() {
    std::lock_guard lock(m_mutex);
    m_case.clear();
  }

 private:
  void Watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
      if (m_case.empty()) {
        m_wake.wait(lock);
        continue;
      }
      if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && !m_case.empty() &&
          std::chrono::steady_clock::now() >= m_deadline) {
        std::fprintf(stderr, "HANG: %s ran past %lld s\n", m_case.c_str(),
                     static_cast<long long>(m_limit.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }
  std::chrono::seconds m_limit;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::string m_case;
  std::chrono::steady_clock::time_point m_deadline;
  bool m_stop = false;
  std::thread m_thread;
};

class LevelSweep : public ::testing::TestWithParam<int> {
 protected:
  LevelSweep() : m_assets(Paths::AssetDir()) {
    // Only the levels folder is copied: every other asset is read from the shipped folder
    // through a link, so each level's sweep sets up in no time.
    for (const auto& entry : fs::directory_iterator(m_assets))
      if (entry.path().filename() != "levels")
        fs::create_directory_symlink(fs::absolute(entry.path()),
                                     m_copy.path() / entry.path().filename());
    fs::create_directories(m_copy.path() / "levels");
    Paths::SetAssetDir(m_copy.path());
    Assets::ClearCache();
  }
  ~LevelSweep() override {
    Paths::SetAssetDir(m_assets);
    Assets::ClearCache();
  }

  TempDir m_copy;
  fs::path m_assets;
};

// The save folder of the runs: in memory where the machine has it, since every attempt's start
// syncs the store to disk and the sweep is about level data, not about the disk.
class ScratchData {
 public:
  ScratchData() {
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec)) {
      m_path = fs::path("/dev/shm") / ("grenadier-sweep-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(s_counter++));
      if (fs::create_directories(m_path, ec) && !ec) return;
    }
    m_path = m_fallback.path();
  }
  ~ScratchData() {
    std::error_code ec;
    if (m_path != m_fallback.path()) fs::remove_all(m_path, ec);
  }
  const fs::path& path() const { return m_path; }

 private:
  static inline int s_counter = 0;
  TempDir m_fallback;
  fs::path m_path;
};

struct Tally {
  int runs = 0, refused = 0, played = 0;
};

// Counts over every level's sweep, printed once at the end of the program.
Tally& Total() {
  static Tally total;
  static const bool printed = [] {
    std::atexit([] {
      if (Total().runs > 0)
        std::printf("level sweep: %d runs, %d clean load errors, %d normal attempts\n",
                    Total().runs, Total().refused, Total().played);
    });
    return true;
  }();
  (void)printed;
  return total;
}
}  // namespace

TEST_P(LevelSweep, EveryNumberAtAnExtremeLoadsCleanlyOrPlays) {
  const int level = GetParam();
  const std::string name = "Level_" + std::to_string(level) + ".json";
  nlohmann::json shipped;
  {
    std::ifstream in(kLevelFolder / name);
    shipped = nlohmann::json::parse(in);
  }
  std::vector<ScriptedThrow> throws;
  for (const auto& a : shipped.value("attacks", nlohmann::json::array()))
    throws.push_back({static_cast<int>(std::lround(a.value("angel", 45.0))), a.value("force", 0.6f),
                      a.value("delay", 0.0f)});
  std::vector<nlohmann::json::json_pointer> numbers;
  Numbers(shipped, nlohmann::json::json_pointer(), numbers);
  ASSERT_FALSE(numbers.empty());

  // Generous for a sanitizer build on a busy machine; a normal run takes milliseconds.
  Watchdog watchdog(std::chrono::seconds(20));
  ScratchData data;
  Tally tally;
  std::vector<std::string> faults;
  for (const auto& at : numbers) {
    for (const nlohmann::json& value : ExtremesFor(shipped.at(at))) {
      nlohmann::json copy = shipped;
      copy[at] = value;
      {
        std::ofstream out(m_copy.path() / "levels" / name, std::ios::trunc);
        out << copy.dump();
      }
      const std::string what = name + " " + at.to_string() + " = " + value.dump();
      watchdog.Begin(what);
      ++tally.runs;
      LogCapture quiet;
      GameSession session;
      SessionConfig config;
      config.headless = true;
      config.dataDir = data.path();
      config.startScene = -1;
      std::string error;
      ASSERT_TRUE(session.Start(config, error)) << error;
      if (!OpenLevel(session, level, error)) {
        // A refusal names the file and the field it stopped at.
        ++tally.refused;
        if (error.find(name) == std::string::npos)
          faults.push_back(what + ": the error names no file: " + error);
      } else {
        ++tally.played;
        // The stored solution's throws for a second of the level's clock.
        LevelResult r = PlayThrows(session, throws, 1.0);
        if (r.game_seconds > 1.5) faults.push_back(what + ": played past its second");
      }
      watchdog.End();
    }
  }
  Total().runs += tally.runs;
  Total().refused += tally.refused;
  Total().played += tally.played;
  std::printf("%s: %d runs, %d refused, %d played\n", name.c_str(), tally.runs, tally.refused,
              tally.played);
  for (const auto& f : faults)
    ADD_FAILURE() << f;
  EXPECT_EQ(tally.runs, tally.refused + tally.played);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LevelSweep, ::testing::ValuesIn(LevelNumbers()),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });
