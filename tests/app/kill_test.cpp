// Kill tests: the game is run on one data folder and killed with SIGKILL at random moments of
// play, of level ends, of dialogs, of coin purchases (through the store sandbox) and of changes
// in the options, as a phone kills an app in the background. After every kill the store must
// open, pass SQLite's integrity check, and no value a finished save had written may have gone
// back: stars, best scores, attempts, the unlocked level and the coins (nothing in these runs
// spends coins). Every purchase the store took payment for is credited or still kept by the
// store to be handed over again, and none is credited twice. Two runs aim at narrow moments: a
// win killed in the complete dialog's first half second, and a switch flipped in the options
// with the game killed before anything else would have saved it.
//
// GRENADIER_KILL_COUNT sets the number of kills (default 40; the long run in the issue note
// used thousands).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "feedback/music.h"
#include "feedback/sound.h"
#include "platform/data/prefs_store.h"
#include "platform/store/store_sandbox.h"
#include "services/iap_controller.h"
#include "state/currency.h"
#include "state/progress.h"
#include "state/secure_prefs.h"
#include "support/harness.h"

extern char** environ;

namespace {

constexpr int kLevels = 12;

// The one product the purchase runs buy: the shop's second coin pack.
constexpr int kPackCoins = 18000;

struct Snapshot {
  std::vector<int> stars, scores, attempts;
  int unlocked = 1;
  int coins = 0;
  // Purchases: how many the store has taken payment for (its order history, numbered from 1
  // here; every purchase goes through), which of those the game has credited, and which the
  // store still keeps to hand over again.
  int paid = 0;
  std::vector<std::pair<std::string, std::string>> history;  // product, transaction
  std::vector<bool> credited, kept;
  int Credited() const {
    return static_cast<int>(std::count(credited.begin(), credited.end(), true));
  }
};

// The store sandbox's own record of what was paid (its order history) and is not yet confirmed.
void ReadLedger(const std::filesystem::path& data, Snapshot& s) {
  std::ifstream in(data / StoreSandbox::kLedgerFile);
  if (!in) return;
  const auto j = nlohmann::json::parse(in);
  for (const auto& h : j.at("history"))
    s.history.emplace_back(h.at("product").get<std::string>(),
                           h.at("transaction").get<std::string>());
  s.paid = static_cast<int>(s.history.size());
  s.kept.assign(static_cast<size_t>(s.paid) + 1, false);
  for (const auto& k : j.at("purchases")) {
    if (!k.at("paid").get<bool>()) continue;
    const std::string id = k.at("transaction").get<std::string>();
    for (int n = 1; n <= s.paid; ++n)
      if (s.history[static_cast<size_t>(n - 1)].second == id) s.kept[static_cast<size_t>(n)] = true;
  }
}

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
  ReadLedger(data, s);
  s.credited.assign(static_cast<size_t>(s.paid) + 1, false);
  for (int n = 1; n <= s.paid; ++n) {
    const auto& [product, transaction] = s.history[static_cast<size_t>(n - 1)];
    s.credited[static_cast<size_t>(n)] =
        PlayerPrefs::GetInt(Tarnix::IAPController::CreditedMark(product, transaction), 0) == 1;
  }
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

// posix_spawn's argv for the game with `args`; `words` holds the strings it points into.
std::vector<char*> GameArgv(const std::vector<std::string>& args, std::vector<std::string>& words) {
  words = {GRENADIER_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

// Starts the game with `args` and kills it after `delay`, unless it ended before.
void RunAndKill(const std::vector<std::string>& args, std::chrono::microseconds delay) {
  std::vector<std::string> words;
  std::vector<char*> argv = GameArgv(args, words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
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

// Between two snapshots (one run of the game): nothing the store was paid for is lost (it is
// credited, or the store still keeps it to hand over again), no credit went back, and the coins
// grew by exactly one pack per new credit, plus what a level pays (well under a pack).
void ExpectPurchasesKept(const Snapshot& last, const Snapshot& now) {
  ASSERT_GE(now.paid, last.paid);
  for (int n = 1; n <= now.paid; ++n) {
    const auto i = static_cast<size_t>(n);
    EXPECT_TRUE(now.credited[i] || now.kept[i])
        << "purchase " << now.history[i - 1].second << " is lost";
    if (n <= last.paid && last.credited[i]) {
      EXPECT_TRUE(now.credited[i]) << "the credit of " << now.history[i - 1].second << " went back";
    }
  }
  const int packs = now.Credited() - last.Credited();
  const int earned = now.coins - last.coins - packs * kPackCoins;
  EXPECT_GE(earned, 0) << packs << " new credits";
  EXPECT_LT(earned, kPackCoins) << packs << " new credits: a pack was paid twice";
}

}  // namespace

TEST(KillTest, NoSavedValueGoesBackWhateverMomentTheGameIsKilledAt) {
  TempDir data;
  const std::string dir = data.path().string();
  // Wins (level 1 by its solution, levels 2 and 3 by theirs as they open), losses, a level
  // paused and resumed with the back key, the 18,000 coin pack bought from the map's coin badge
  // (every purchase goes through), and the options changed from the map: sound and music off
  // and on, the next language.
  data.Write("pause.txt", "0.5 key escape\n1.0 key escape\n1.5 key escape\n3 quit\n");
  data.Write("settings.json", R"({"store.sandbox.outcome": "complete"})");
  data.Write("buy.txt",
             "1.5 down 150 52\n1.55 up 150 52\n3.0 down 370 560\n3.05 up 370 560\n6 quit\n");
  data.Write("options.txt",
             "1.5 down 1218 60\n1.55 up 1218 60\n"  // Options
             "2.5 down 630 386\n2.55 up 630 386\n"  // Sound
             "2.8 down 870 386\n2.85 up 870 386\n"  // Music
             "3.1 down 900 210\n3.15 up 900 210\n"  // the next language
             "3.4 down 630 386\n3.45 up 630 386\n"  // Sound again
             "3.8 down 640 583\n3.85 up 640 583\n"  // Ok
             "4.5 quit\n");
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--data-dir", dir, "--level", "1", "--throws", Solution(1)},
      {"--headless", "--data-dir", dir, "--level", "1", "--throws", "80:0.3,80:0.3,80:0.3"},
      {"--headless", "--data-dir", dir, "--level", "2", "--throws", "10:1,10:1,10:1"},
      {"--headless", "--data-dir", dir, "--level", "1", "--input", (data.path() / "pause.txt")},
      {"--headless", "--data-dir", dir, "--seconds", "3"},
      {"--headless", "--data-dir", dir, "--input", (data.path() / "buy.txt")},
      {"--headless", "--data-dir", dir, "--input", (data.path() / "options.txt")},
  };
  int kills = 40;
  if (const char* n = std::getenv("GRENADIER_KILL_COUNT")) kills = std::max(1, std::atoi(n));
  std::mt19937 rng(7);

  // How long each whole run takes here, so that its kills spread over all of it.
  std::vector<long> whole;
  for (const auto& run : runs) {
    const auto t0 = std::chrono::steady_clock::now();
    RunAndKill(run, std::chrono::seconds(30));
    whole.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count()));
  }

  Snapshot last = Read(data.path());
  int handedOverAgain = 0;  // kills that left a paid purchase for the next start to hand over
  for (int k = 0; k < kills; ++k) {
    const size_t r = std::uniform_int_distribution<size_t>(0, runs.size() - 1)(rng);
    const auto& run = runs[r];
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(whole[r] * 1.3))(rng));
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
    ExpectPurchasesKept(last, now);
    if (HasFailure()) break;
    handedOverAgain += std::count(now.kept.begin(), now.kept.end(), true) > 0;
    last = now;
  }
  // The runs did reach the store: level 1 was won at least once.
  EXPECT_GT(last.scores[0], 0);

  // A purchase to the end, then a start that is not cut: every purchase paid so far has been
  // credited, once, and the store keeps none.
  RunAndKill(runs[5], std::chrono::seconds(30));
  RunAndKill(runs[4], std::chrono::seconds(30));
  const Snapshot end = Read(data.path());
  ExpectPurchasesKept(last, end);
  EXPECT_GE(end.paid, 1);
  EXPECT_EQ(end.Credited(), end.paid);
  EXPECT_EQ(std::count(end.kept.begin(), end.kept.end(), true), 0);
  std::printf("kills: %d, purchases paid: %d, kills that left one to hand over again: %d\n", kills,
              end.paid, handedOverAgain);
}

namespace {

// Starts the game with `args`, its log on a pipe, and kills it `delay` after the first log line
// holding `mark`; a run that ends first is left to end. True if it was killed.
bool KillAfterLine(const std::vector<std::string>& args, const std::string& mark,
                   std::chrono::microseconds delay) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::vector<std::string> words;
  std::vector<char*> argv = GameArgv(args, words);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  bool killed = false;
  if (spawned) {
    FILE* log = fdopen(fds[0], "r");
    char line[2048];
    while (fgets(line, sizeof line, log)) {
      if (std::string(line).find(mark) == std::string::npos) continue;
      std::this_thread::sleep_for(delay);
      killed = kill(pid, SIGKILL) == 0;
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    killed = killed && WIFSIGNALED(status);
    fclose(log);
  } else {
    close(fds[0]);
  }
  return killed;
}

}  // namespace

// The first half second of the complete dialog, when the star sequence has not yet shown the
// stars or flown the coins: a win killed then is kept whole, with level 2 open. Each kill is a
// first win on a fresh data folder, killed at a random moment of the dialog's first frames.
TEST(KillTest, AWinKilledInTheCompleteDialogsFirstHalfSecondIsKeptWhole) {
  int kills = 8;
  if (const char* n = std::getenv("GRENADIER_KILL_COUNT")) kills = std::max(1, std::atoi(n) / 5);
  std::mt19937 rng(11);
  for (int k = 0; k < kills; ++k) {
    TempDir data;
    // Headless, half a second of game time passes in a few milliseconds: the kill lands in
    // the dialog's first frames, before its stars show.
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(rng));
    SCOPED_TRACE("kill " + std::to_string(k) + ", " + std::to_string(delay.count()) +
                 " us after the win was declared");
    ASSERT_TRUE(KillAfterLine(
        {"--headless", "--data-dir", data.path().string(), "--level", "1", "--throws", Solution(1)},
        "LEVEL: level 1 won", delay))
        << "the run ended before the kill";
    ASSERT_EQ(Integrity(data.path() / PlayerPrefs::kFileName), "ok");
    ASSERT_TRUE(PlayerPrefs::Open(data.path()));
    CPlayerPrefs::ResetCachesForTesting();
    EXPECT_EQ(LevelController::GetNumStar(1, 0), 3);
    EXPECT_TRUE(LevelController::GetLevelPlayed(1));
    EXPECT_GE(LevelController::GetUnlockLevel(), 2);
    EXPECT_GT(LevelController::GetHightScore(1, 0), 0);
    // The reward was promised with the stars: paid at the next start, if not counted in yet.
    EXPECT_GE(CurrencyController::GetBalance() + CurrencyController::GetOwed(),
              CurrencyController::DEFAULT_CURRENCY + 600);
    PlayerPrefs::Close();
    if (HasFailure()) break;
  }
}

// The sound and music switches flipped in the options, and the game killed later with the
// options still open (no scene left, no pause): the switches are kept as set.
TEST(KillTest, ASwitchFlippedInTheOptionsIsKeptWhenTheGameIsKilledLater) {
  TempDir data;
  data.Write("switches.txt",
             "1.5 down 1218 60\n1.55 up 1218 60\n"  // Options
             "2.5 down 630 386\n2.55 up 630 386\n"  // Sound off
             "2.8 down 870 386\n2.85 up 870 386\n"  // Music off
             "600 quit\n");
  const std::vector<std::string> run = {"--headless", "--data-dir", data.path().string(), "--input",
                                        (data.path() / "switches.txt").string()};
  // The whole run (ten minutes of game time at the map), to spread the kills over.
  const auto t0 = std::chrono::steady_clock::now();
  RunAndKill(run, std::chrono::seconds(120));
  const auto whole =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  int kills = 6;
  if (const char* n = std::getenv("GRENADIER_KILL_COUNT")) kills = std::max(1, std::atoi(n) / 5);
  std::mt19937 rng(13);
  for (int k = 0; k < kills; ++k) {
    // Well after the taps (2.85 s of ten minutes) and well before the run's end.
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long>(
        static_cast<long>(whole.count() * 0.3), static_cast<long>(whole.count() * 0.8))(rng));
    {
      ASSERT_TRUE(PlayerPrefs::Open(data.path()));
      CPlayerPrefs::ResetCachesForTesting();
      CPlayerPrefs::SetBool(Sound::kSettingKey, true);
      CPlayerPrefs::SetBool(Music::kSettingKey, true);
      CPlayerPrefs::Save();
      PlayerPrefs::Close();
    }
    SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(delay.count()) + " us");
    RunAndKill(run, delay);
    ASSERT_EQ(Integrity(data.path() / PlayerPrefs::kFileName), "ok");
    ASSERT_TRUE(PlayerPrefs::Open(data.path()));
    CPlayerPrefs::ResetCachesForTesting();
    EXPECT_FALSE(CPlayerPrefs::GetBool(Sound::kSettingKey, true)) << "the sound came back on";
    EXPECT_FALSE(CPlayerPrefs::GetBool(Music::kSettingKey, true)) << "the music came back on";
    PlayerPrefs::Close();
    if (HasFailure()) break;
  }
}
