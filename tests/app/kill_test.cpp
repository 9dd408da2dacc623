// Kill tests: the game is run on one data folder and killed with SIGKILL at random moments of
// play, of level ends and of dialogs, as a phone kills an app in the background. After every
// kill the store must open, pass SQLite's integrity check, and no value a finished save had
// written may have gone back: stars, best scores, attempts, the unlocked level and the coins
// (nothing in these runs spends coins).
//
// GRENADIER_KILL_COUNT sets the number of kills (default 30; the long run in the issue note
// used thousands).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "level/progress.h"
#include "level/secure_prefs.h"
#include "platform/data/prefs_store.h"
#include "support/harness.h"
#include "ui/currency.h"

extern char** environ;

namespace {

constexpr int kLevels = 12;

struct Snapshot {
  std::vector<int> stars, scores, attempts;
  int unlocked = 1;
  int coins = 0;
};

Snapshot Read(const std::filesystem::path& data) {
  EXPECT_TRUE(PlayerPrefs::Open(data));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  CPlayerPrefs::ResetCachesForTesting();
  Snapshot s;
  for (int level = 1; level <= kLevels; ++level) {
    s.stars.push_back(LevelController::GetNumStar(level, 0));
    s.scores.push_back(LevelController::GetHightScore(level, 0));
    s.attempts.push_back(Tossa::Utils::GetNumAttempts(level));
  }
  s.unlocked = LevelController::GetUnlockLevel();
  s.coins = CurrencyController::GetBalance();
  PlayerPrefs::Close();
  return s;
}

std::string Integrity(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

// Starts the game with `args` and kills it after `delay`, unless it ended before.
void RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds delay) {
  std::vector<char*> argv;
  std::string binary = GRENADIER_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Kill at `delay`, unless the run is over before.
  const auto until = std::chrono::steady_clock::now() + delay;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// The level's stored solution as a --throws list.
std::string Solution(int level) {
  std::ifstream in(std::string(GRENADIER_TEST_DIR) + "/../assets/levels/Level_" +
                   std::to_string(level) + ".json");
  const auto j = nlohmann::json::parse(in);
  std::string throws;
  for (const auto& a : j.at("attacks")) {
    if (!throws.empty()) throws += ",";
    throws += std::to_string(a.at("angel").get<int>()) + ":" +
              std::to_string(a.at("force").get<double>()) + ":" +
              std::to_string(a.value("delay", 0.0));
  }
  return throws;
}

}  // namespace

TEST(KillTest, NoSavedValueGoesBackWhateverMomentTheGameIsKilledAt) {
  TempDir data;
  const std::string dir = data.path().string();
  // Wins (level 1 by its solution, levels 2 and 3 by theirs as they open), losses, and a level
  // paused and resumed with the back key.
  data.Write("pause.txt", "0.5 key escape\n1.0 key escape\n1.5 key escape\n3 quit\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--data-dir", dir, "--level", "1", "--throws", Solution(1)},
      {"--headless", "--data-dir", dir, "--level", "1", "--throws", "80:0.3,80:0.3,80:0.3"},
      {"--headless", "--data-dir", dir, "--level", "2", "--throws", "10:1,10:1,10:1"},
      {"--headless", "--data-dir", dir, "--level", "1", "--input", (data.path() / "pause.txt")},
      {"--headless", "--data-dir", dir, "--seconds", "3"},
  };
  int kills = 30;
  if (const char* n = std::getenv("GRENADIER_KILL_COUNT")) kills = std::max(1, std::atoi(n));
  std::mt19937 rng(7);

  // How long a whole run takes here, so the kills spread over all of it.
  const auto t0 = std::chrono::steady_clock::now();
  RunAndKill(runs[0], std::chrono::seconds(30));
  const auto whole =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);

  Snapshot last = Read(data.path());
  for (int k = 0; k < kills; ++k) {
    const auto& run = runs[std::uniform_int_distribution<size_t>(0, runs.size() - 1)(rng)];
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(whole.count() * 1.3))(rng));
    RunAndKill(run, delay);
    std::string args;
    for (size_t a = 4; a < run.size(); ++a)
      args += " " + run[a];
    SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(delay.count()) +
                 " us of" + args);
    ASSERT_EQ(Integrity(data.path() / PlayerPrefs::kFileName), "ok");
    const Snapshot now = Read(data.path());
    for (int i = 0; i < kLevels; ++i) {
      EXPECT_GE(now.stars[i], last.stars[i]) << "level " << i + 1;
      EXPECT_GE(now.scores[i], last.scores[i]) << "level " << i + 1;
      EXPECT_GE(now.attempts[i], last.attempts[i]) << "level " << i + 1;
    }
    EXPECT_GE(now.unlocked, last.unlocked);
    EXPECT_GE(now.coins, last.coins);
    if (HasFailure()) break;
    last = now;
  }
  // The runs did reach the store: level 1 was won at least once.
  EXPECT_GT(last.scores[0], 0);
}
