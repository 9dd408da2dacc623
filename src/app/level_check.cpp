#include "app/level_check.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/game_session.h"
#include "level/main_controller.h"
#include "level/mono_utils.h"
#include "level/player_levels.h"
#include "level/player_play.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/physics/rigidbody2d.h"
#include "play/attacks.h"
#include "play/grenade.h"
#include "play/score_meter.h"
#include "play/thrower.h"

namespace fs = std::filesystem;

namespace {
// A level's solution takes seconds; one that has not finished after this much game time has
// failed (the level clock has run out long before).
constexpr double kMaxSeconds = 400;
// With every throw made, this long with nothing live (no grenade in flight or on the ground, no
// fused bomb or flying arrow box) and no win means the attempt is lost. Long enough for enemies
// knocked off a ledge to reach a ground sensor and for a fan to finish lifting a drum.
constexpr double kQuietSeconds = 3;

// Relative to the asset folder; reading and writing both use it, so they stay on the same file.
const char* kFiguresFile = "levels/difficulty.json";

std::vector<ScriptedThrow> SolutionOf(const Attacks& attacks) {
  std::vector<ScriptedThrow> throws;
  for (const Attack& a : attacks.attacks)
    throws.push_back({static_cast<int>(std::lround(a.angel)), a.force, a.delay});
  return throws;
}

// True while something thrown or set off can still change the attempt.
bool SomethingLive() {
  // Covers a grenade that is still in the thrower's slot but already marked as shot.
  if (ShootScripts* t = ShootScripts::instance)
    if (t->slot._grenade && t->slot._grenade->shoot) return true;
  GrenadeController* g = GrenadeController::instance;
  if (!g) return false;
  // These lists can hold entries that test false; such entries do not count as live.
  for (auto& r : g->grenades)
    if (r) return true;
  for (auto& r : g->bombList)
    if (r) return true;
  for (auto& r : g->arrowList)
    if (r) return true;
  // A wheel, drum or plank still rolling, or an enemy still falling, can yet win: a wheel let
  // go by a lever takes seconds to reach the enemies.
  for (const char* tag : {"wheel", "Box Drum", "Wood", "Eliminate"})
    for (GameObject* o : GameObject::FindGameObjectsWithTag(tag))
      if (auto* body = o->GetComponent<Rigidbody2D>(); body && body->velocity().magnitude() > 0.2f)
        return true;
  return false;
}

// The sum of both of the thrower's counts, so a throw shows as a drop whichever count it came
// from. With no thrower it is 0.
int GrenadesLeft() {
  ShootScripts* t = ShootScripts::instance;
  return t ? t->_GrenadeCount + t->_GrenadeCountHero : 0;
}

std::map<int, GridFigure> ReadFigures() {
  std::map<int, GridFigure> out;
  std::ifstream in(Paths::AssetDir() / kFiguresFile);
  if (!in) return out;
  try {
    const nlohmann::json j = nlohmann::json::parse(in);
    for (auto& [key, v] : j.at("levels").items()) {
      GridFigure f;
      f.wins = v.at("wins").get<int>();
      f.cells = v.at("cells").get<int>();
      f.levelHash = std::stoull(v.at("level_hash").get<std::string>(), nullptr, 16);
      if (v.contains("star_wins"))
        for (int i = 0; i < 3; ++i)
          f.starWins[i] = v.at("star_wins").at(i).get<int>();
      if (v.contains("pairs")) {
        f.pairWins = v.at("pairs").at("wins").get<int>();
        f.pairTries = v.at("pairs").at("tries").get<int>();
      }
      if (v.contains("with")) {
        for (auto& [kit, w] : v.at("with").items()) {
          GridFigure::WithKit k;
          k.wins = w.at("wins").get<int>();
          k.cells = w.at("cells").get<int>();
          k.levelHash = std::stoull(w.at("level_hash").get<std::string>(), nullptr, 16);
          f.with[kit] = k;
        }
      }
      out[std::stoi(key)] = f;
    }
  } catch (const std::exception&) {
    // A damaged figures file only loses the stored figures; they can be measured again.
    out.clear();
  }
  return out;
}

bool WriteFigures(const std::map<int, GridFigure>& figures, std::string& error) {
  nlohmann::ordered_json levels = nlohmann::ordered_json::object();
  auto hex = [](uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return std::string(text);
  };
  for (auto& [level, f] : figures) {
    nlohmann::ordered_json entry = {{"wins", f.wins},
                                    {"cells", f.cells},
                                    {"share", std::round(f.share() * 10000) / 10000},
                                    {"level_hash", hex(f.levelHash)}};
    // Three, two and one star wins among the winning cells (pairs, for a two-throw level).
    entry["star_wins"] = {f.starWins[0], f.starWins[1], f.starWins[2]};
    entry["three_star_share"] = std::round(f.starShare(3) * 10000) / 10000;
    if (f.pairTries > 0)
      entry["pairs"] = {{"wins", f.pairWins},
                        {"tries", f.pairTries},
                        {"share", std::round(f.pairShare() * 10000) / 10000}};
    for (auto& [kit, k] : f.with)
      entry["with"][kit] = {{"wins", k.wins},
                            {"cells", k.cells},
                            {"share", std::round(k.share() * 10000) / 10000},
                            {"level_hash", hex(k.levelHash)}};
    levels[std::to_string(level)] = entry;
  }
  nlohmann::ordered_json j = {
      {"about",
       "Share of the first-throw grid that wins each level by itself (and, for a level solved "
       "in two throws, of sampled pairs of throws), with the three/two/one star split of those "
       "wins; written by grenadier --grade-levels, read by --check-levels. level_hash is the "
       "level file it was measured on."},
      {"levels", levels}};
  const fs::path path = Paths::AssetDir() / kFiguresFile;
  std::string why;
  if (!Files::WriteAtomically(path, j.dump(1) + "\n", &why)) {
    error = "cannot replace " + path.string() + ": " + why;
    return false;
  }
  return true;
}

void PrintFailure(bool json, std::FILE* out, int level, const std::string& error) {
  if (json) {
    nlohmann::json j = {{"level", level}, {"won", false}, {"error", error}};
    std::fprintf(out, "%s\n", j.dump().c_str());
  } else {
    std::fprintf(out, "level %d: does not load: %s\n", level, error.c_str());
  }
}

// "-" for a clumsy win the level's grenades do not allow, else the stars it earned (0: lost).
std::string StarsText(int stars) {
  return stars < 0 ? "-" : std::to_string(stars);
}

// Four decimals: 0.123456 becomes 1235 / 10000 = 0.1235.
double Round4(double v) {
  return std::round(v * 10000) / 10000;
}
}  // namespace

// Every angle is paired with every length, with no delay. The length is computed from an integer
// step, so rounding errors do not add up: step 0 is 0.1 and step 3 is 0.25. With watchRight set,
// an angle of 30 becomes 150.
std::vector<ScriptedThrow> LevelFigures::GridCells(bool watchRight) {
  std::vector<ScriptedThrow> cells;
  for (int a = kGridAngleFrom; a <= kGridAngleTo; a += kGridAngleStep) {
    for (int i = 0; i < kGridLengthSteps; ++i) {
      const float length = 0.1f + 0.05f * static_cast<float>(i);
      // A thrower facing left aims the mirror image of the same grid.
      cells.push_back({watchRight ? 180 - a : a, length, 0});
    }
  }
  return cells;
}

// Leaves m_dir empty when no folder could be made; Run reports that, as a constructor has no error
// to return.
AttemptRunner::AttemptRunner() {
  std::random_device rd;
  // The save store syncs every write to disk; hundreds of attempts would spend most of their
  // time waiting for it. A memory-backed folder, where there is one, makes that free.
  std::error_code shm;
  const fs::path base =
      fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
  for (int i = 0; i < 100 && m_dir.empty(); ++i) {
    // create_directory returns false for a folder that already exists, so a name taken by another
    // runner leads to a new random one and two runners do not share saves.
    fs::path p = base / ("grenadier-check-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) m_dir = p;
  }
}

// The error code keeps a failed removal from throwing out of the destructor.
AttemptRunner::~AttemptRunner() {
  std::error_code ec;
  if (!m_dir.empty()) fs::remove_all(m_dir, ec);
}

std::optional<LevelResult> AttemptRunner::Run(int level, const std::vector<ScriptedThrow>& throws,
                                              uint64_t seed, Stop rule, std::string& error,
                                              const AttemptKit& kit) {
  auto result =
      RunOpened([&](GameSession& session) { return OpenLevel(session, level, error, kit); }, throws,
                seed, rule, error);
  if (result) result->level = level;
  return result;
}

std::optional<LevelResult> AttemptRunner::Run(const fs::path& file,
                                              const std::vector<ScriptedThrow>& throws,
                                              uint64_t seed, Stop rule, std::string& error) {
  auto result =
      RunOpened([&](GameSession& session) { return OpenPlayerLevel(session, file, error); }, throws,
                seed, rule, error);
  PlayerPlay::End();
  return result;
}

std::optional<LevelResult> AttemptRunner::RunOpened(const std::function<bool(GameSession&)>& open,
                                                    const std::vector<ScriptedThrow>& throws,
                                                    uint64_t seed, Stop rule, std::string& error) {
  if (m_dir.empty()) {
    error = "cannot make a temporary data folder";
    return std::nullopt;
  }
  // Every attempt starts from a fresh save, as a new player would.
  {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_dir, ec))
      fs::remove_all(entry.path(), ec);
  }
  GameSession session;
  SessionConfig config;
  config.headless = true;
  config.dataDir = m_dir;
  config.seed = seed;
  config.startScene = -1;
  if (!session.Start(config, error) || !open(session)) return std::nullopt;

  std::function<bool()> stop;
  const int stock = GrenadesLeft();
  double quietSince = -1;
  const bool untilVerdict = rule == Stop::AtVerdict;
  if (rule != Stop::AtCompletion) {
    stop = [&] {
      MainController* main = MainController::instance;
      if (main && main->isWin) return untilVerdict;
      const bool thrownAll = stock - GrenadesLeft() >= static_cast<int>(throws.size());
      if (!thrownAll || SomethingLive()) {
        quietSince = -1;
        return false;
      }
      if (quietSince < 0) quietSince = Time::timeAsDouble();
      return Time::timeAsDouble() - quietSince >= kQuietSeconds;
    };
  }
  LevelResult r = PlayThrows(session, throws, kMaxSeconds, {}, stop);
  if (untilVerdict && MainController::instance) {
    MainController* main = MainController::instance;
    r.won = main->isWin;
    // The stars the completion step will give: the score meter is final once the win is
    // declared (the leftover grenades are added then), and so is the clock's band.
    if (r.won && !r.completed && main->progress) {
      const int clock = MonoUtils::instance ? MonoUtils::instance->time : 0;
      r.stars = MainController::StarsFor(main->progress->GetReachedTarget(), clock, 0);
      r.score = static_cast<int>(main->progress->Current());
    }
  }
  return r;
}

// Returns 0 when the file is missing or does not parse. The JSON is parsed and dumped again, which
// sorts the keys and drops the layout, so only the content counts.
uint64_t LevelFileHash(int level) {
  std::ifstream in(Paths::AssetDir() / ("levels/Level_" + std::to_string(level) + ".json"));
  if (!in) return 0;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const std::exception&) {
    return 0;
  }
  // The grid measures the level, not its stored solution or its title: a new solution keeps the
  // figure, and so do renumbering the level and reformatting the file.
  if (j.is_object()) {
    j.erase("attacks");
    if (j.contains("topographic") && j["topographic"].is_object()) j["topographic"].erase("name");
  }
  // Each byte is xored in and then multiplied, wrapping modulo 2^64. Changing either constant or
  // the dump format would make every stored figure look stale.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : j.dump()) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// The small tolerance keeps a share that equals its minimum from failing through floating-point
// rounding.
bool LevelReport::robust() const {
  return aimShare() + 1e-9 >= LevelFigures::kMinAimShare &&
         seedShare() + 1e-9 >= LevelFigures::kMinSeedShare;
}

namespace {
using RunFn = std::function<std::optional<LevelResult>(const std::vector<ScriptedThrow>&, uint64_t,
                                                       AttemptRunner::Stop, std::string&)>;

// The stored solution of `attacks` under the check's seed, nudged, under other seeds and after
// wasted throws, each attempt played by `run`.
std::optional<LevelReport> ReportAttempts(const Attacks& attacks, const RunFn& run, uint64_t seed,
                                          std::string& error) {
  const std::vector<ScriptedThrow> solution = SolutionOf(attacks);
  LevelReport report;
  report.throws = solution.size();
  auto result = run(solution, seed, AttemptRunner::Stop::AtCompletion, error);
  if (!result) return std::nullopt;
  report.result = *result;
  for (const LevelFigures::Nudge& n : LevelFigures::kNudges) {
    std::vector<ScriptedThrow> nudged = solution;
    for (ScriptedThrow& t : nudged) {
      t.angle += n.angle;
      t.length = std::clamp(t.length + n.length, 0.0f, 1.0f);
      if (t.delay > 0) t.delay = std::max(0.0f, t.delay + n.delay);
    }
    for (int i = 0; i < LevelFigures::kNudgeSeeds; ++i) {
      const uint64_t s = i == 0 ? seed : LevelFigures::SeedAt(LevelFigures::kSeedCount + i);
      auto r = run(nudged, s, AttemptRunner::Stop::AtVerdict, error);
      ++report.aimTries;
      if (r && r->won) ++report.aimWins;
    }
  }
  for (int i = 0; i < LevelFigures::kSeedCount; ++i) {
    auto r = run(solution, LevelFigures::SeedAt(i), AttemptRunner::Stop::AtVerdict, error);
    ++report.seedTries;
    if (r && r->won) ++report.seedWins;
  }
  // The same solution after one and two wasted throws, while grenades last: what a clumsier
  // win earns.
  ScriptedThrow miss = LevelFigures::kWastedThrow;
  if (attacks.watchRight) miss.angle = 180 - miss.angle;
  std::vector<ScriptedThrow> clumsy = solution;
  for (int& stars : report.starsAfterMiss) {
    // The throw after a miss waits for its blast at the thrower's feet to pass.
    clumsy.front().delay = std::max(clumsy.front().delay, 2.0f);
    clumsy.insert(clumsy.begin(), miss);
    if (static_cast<int>(clumsy.size()) > attacks.GrenadeCount) {
      stars = -1;
      continue;
    }
    auto r = run(clumsy, seed, AttemptRunner::Stop::AtVerdict, error);
    stars = r && r->won ? r->stars : 0;
  }
  return report;
}
}  // namespace

std::optional<LevelReport> ReportLevel(AttemptRunner& runner, int level, uint64_t seed,
                                       std::string& error) {
  auto attacks = Attacks::Load(level, error);
  if (!attacks) return std::nullopt;
  auto report = ReportAttempts(
      *attacks,
      [&](const std::vector<ScriptedThrow>& throws, uint64_t s, AttemptRunner::Stop stop,
          std::string& why) { return runner.Run(level, throws, s, stop, why); },
      seed, error);
  if (!report) return std::nullopt;
  const auto figures = ReadFigures();
  if (auto it = figures.find(level); it != figures.end()) {
    report->grid = it->second;
    report->gridStale = it->second.levelHash != LevelFileHash(level);
  }
  return report;
}

namespace {
// One line of the check's report: `id` names the level in JSON (its fields replace the
// result's), `name` in text; `levelHash` tells which kit figures are stale (kNoGrid: a level
// with no grid figures at all).
constexpr uint64_t kNoGrid = ~uint64_t{0};
void PrintReport(const LevelReport* report, bool json, std::FILE* out, const nlohmann::json& id,
                 const std::string& name, uint64_t levelHash) {
  const LevelResult& result = report->result;
  if (json) {
    nlohmann::json j = nlohmann::json::parse(result.ToJson());
    j.update(id);
    j["throws"] = report->throws;
    j["robust"] = report->robust();
    j["aim_share"] = Round4(report->aimShare());
    j["seed_share"] = Round4(report->seedShare());
    j["grid_share"] =
        report->grid ? nlohmann::json(Round4(report->grid->share())) : nlohmann::json();
    j["grid_stale"] = report->gridStale;
    j["stars_after_miss"] = {report->starsAfterMiss[0], report->starsAfterMiss[1]};
    if (report->grid) {
      j["three_star_share"] = Round4(report->grid->starShare(3));
      if (report->grid->pairTries > 0) j["pair_share"] = Round4(report->grid->pairShare());
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(result.bodies_hash));
    j["bodies_hash"] = hash;
    if (report->grid && !report->grid->with.empty()) {
      for (auto& [kit, k] : report->grid->with)
        j["grid_with"][kit] = {{"share", Round4(k.share())}, {"stale", k.levelHash != levelHash}};
    }
    std::fprintf(out, "%s\n", j.dump().c_str());
  } else {
    // A player level has no grid figure to measure (it is graded by its maker's win alone).
    std::string grid = levelHash == kNoGrid ? "" : "; grid not measured";
    if (report->grid) {
      char text[96];
      std::snprintf(text, sizeof text, "; grid %.1f%%", report->grid->share() * 100);
      grid = text;
      if (report->grid->pairTries > 0) {
        std::snprintf(text, sizeof text, ", pairs %.1f%%", report->grid->pairShare() * 100);
        grid += text;
      }
      std::snprintf(text, sizeof text, ", 3 stars in %.0f%% of wins%s",
                    report->grid->starShare(3) * 100,
                    report->gridStale ? " (stale: level changed since)" : "");
      grid += text;
      for (auto& [kit, k] : report->grid->with) {
        std::snprintf(text, sizeof text, ", with %s %.1f%%", kit.c_str(), k.share() * 100);
        grid += text;
      }
    }
    std::fprintf(out,
                 "%s: %s, %d stars, score %d (%zu throws); after a miss %s stars, after two "
                 "%s; nudged aim %d/%d, seeds %d/%d%s%s\n",
                 name.c_str(), result.won ? "won" : "NOT WON", result.stars, result.score,
                 report->throws, StarsText(report->starsAfterMiss[0]).c_str(),
                 StarsText(report->starsAfterMiss[1]).c_str(), report->aimWins, report->aimTries,
                 report->seedWins, report->seedTries, report->robust() ? "" : " NOT ROBUST",
                 grid.c_str());
  }
}

// True when the level loads, its solution wins it and the solution is robust.
bool CheckOne(AttemptRunner& runner, int level, bool json, uint64_t seed, std::FILE* out) {
  std::string error;
  auto report = ReportLevel(runner, level, seed, error);
  if (!report) {
    PrintFailure(json, out, level, error);
    return false;
  }
  PrintReport(&*report, json, out, {{"level", level}}, "level " + std::to_string(level),
              report->grid && !report->grid->with.empty() ? LevelFileHash(level) : 0);
  return report->ok();
}

// The same for a player level file; a file that does not load, or has no stored solution (a
// level never won in the editor's test-play), fails with a line saying so.
bool CheckPlayerFile(AttemptRunner& runner, const PlayerLevels::Entry& entry, bool json,
                     uint64_t seed, std::FILE* out) {
  const std::string name = entry.path.filename().string();
  auto fail = [&](const std::string& error) {
    if (json) {
      nlohmann::json j = {
          {"file", name}, {"level", entry.number}, {"won", false}, {"error", error}};
      std::fprintf(out, "%s\n", j.dump().c_str());
    } else {
      std::fprintf(out, "%s: does not load: %s\n", name.c_str(), error.c_str());
    }
    return false;
  };
  std::string error;
  auto attacks = PlayerLevels::Load(entry.path, error);
  if (!attacks) return fail(error);
  if (attacks->attacks.empty())
    return fail("LEVEL: " + name +
                ": /attacks: no stored solution (win the level in the "
                "editor's test-play to store one)");
  const fs::path file = fs::absolute(entry.path);
  auto report = ReportAttempts(
      *attacks,
      [&](const std::vector<ScriptedThrow>& throws, uint64_t s, AttemptRunner::Stop stop,
          std::string& why) { return runner.Run(file, throws, s, stop, why); },
      seed, error);
  if (!report) return fail(error);
  PrintReport(&*report, json, out, {{"level", entry.number}, {"file", name}}, name, kNoGrid);
  return report->ok();
}
}  // namespace

namespace {
// A process with other threads cannot safely fork (a lock one of them holds stays held in the
// child forever), so spreading the work is for a process that has only its main thread.
bool SingleThreaded() {
#if defined(__linux__)
  std::error_code ec;
  int threads = 0;
  for (fs::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
    ++threads;
  return !ec && threads == 1;
#else
  return false;
#endif
}

// How many processes the levels are spread over: the machine's cores, one left for the rest of
// the system, no more than there are levels.
int WorkersFor(size_t levels) {
  if (!SingleThreaded()) return 1;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(cores > 2 ? cores - 1 : 1, 1, levels));
}

// Runs `check(level, out)` for every level, spread over worker processes (each with its own
// engine, store and globals: the game keeps much of its state in statics), and prints what each
// level printed in level order, as one process would. True when every check returned true.
bool CheckInParallel(const std::vector<int>& levels, std::FILE* out,
                     const std::function<bool(int, std::FILE*)>& check) {
  const int workers = WorkersFor(levels.size());
#if defined(__unix__) || defined(__APPLE__)
  if (workers > 1) {
    std::vector<std::FILE*> outputs;
    for (size_t i = 0; i < levels.size(); ++i)
      outputs.push_back(std::tmpfile());
    const bool files = std::all_of(outputs.begin(), outputs.end(), [](std::FILE* f) { return f; });
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int w = 0; files && w < workers; ++w) {
      const pid_t pid = fork();
      if (pid == 0) {
        bool ok = true;
        for (size_t i = static_cast<size_t>(w); i < levels.size(); i += workers) {
          ok = check(levels[i], outputs[i]) && ok;
          std::fflush(outputs[i]);
        }
        std::fflush(nullptr);
        // Straight out: the parent's atexit handlers and static destructors are its own.
        _exit(ok ? 0 : 1);
      }
      if (pid < 0) break;
      children.push_back(pid);
    }
    if (files && static_cast<int>(children.size()) == workers) {
      bool ok = true;
      for (pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
          ok = false;
      }
      for (std::FILE* f : outputs) {
        std::rewind(f);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
          std::fwrite(buffer, 1, n, out);
        std::fclose(f);
      }
      std::fflush(out);
      return ok;
    }
    // No files or no processes to spare: whatever started finishes, then one process does all.
    for (pid_t child : children)
      waitpid(child, nullptr, 0);
    for (std::FILE* f : outputs)
      if (f) std::fclose(f);
  }
#endif
  bool ok = true;
  for (int level : levels) {
    ok = check(level, out) && ok;
    std::fflush(out);
  }
  return ok;
}

}  // namespace

std::vector<std::string> SpreadAttempts(size_t count,
                                        const std::function<std::string(size_t)>& run) {
  std::vector<std::string> out(count);
  const int workers = WorkersFor(count);
#if defined(__unix__) || defined(__APPLE__)
  if (workers > 1) {
    std::vector<std::FILE*> files;
    for (int w = 0; w < workers; ++w)
      files.push_back(std::tmpfile());
    const bool haveFiles = std::all_of(files.begin(), files.end(), [](std::FILE* f) { return f; });
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int w = 0; haveFiles && w < workers; ++w) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (size_t i = static_cast<size_t>(w); i < count; i += static_cast<size_t>(workers))
          std::fprintf(files[static_cast<size_t>(w)], "%zu %s\n", i, run(i).c_str());
        std::fflush(nullptr);
        _exit(0);
      }
      if (pid < 0) break;
      children.push_back(pid);
    }
    bool ok = haveFiles && static_cast<int>(children.size()) == workers;
    for (pid_t child : children) {
      int status = 0;
      if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ok = false;
    }
    std::vector<bool> filled(count, false);
    for (std::FILE* f : files) {
      if (!f) continue;
      std::rewind(f);
      char line[4096];
      while (ok && std::fgets(line, sizeof line, f)) {
        char* rest = nullptr;
        const unsigned long long i = std::strtoull(line, &rest, 10);
        if (i >= count || !rest || *rest != ' ') {
          ok = false;
          break;
        }
        std::string text(rest + 1);
        while (!text.empty() && text.back() == '\n')
          text.pop_back();
        out[i] = std::move(text);
        filled[i] = true;
      }
      std::fclose(f);
    }
    if (ok && std::all_of(filled.begin(), filled.end(), [](bool b) { return b; })) return out;
    // A worker that did not finish its share: one process does it all again.
  }
#endif
  for (size_t i = 0; i < count; ++i)
    out[i] = run(i);
  return out;
}

int CheckLevels(bool json, uint64_t seed, std::FILE* out, std::optional<int> only) {
  std::vector<int> levels;
  for (int level = 1; Attacks::Exists(level); ++level)
    if (!only || level == *only) levels.push_back(level);
  if (levels.empty()) {
    std::fprintf(out, "no levels in %s\n", (Paths::AssetDir() / "levels").string().c_str());
    return 1;
  }
  // A runner per process, made where it runs.
  std::unique_ptr<AttemptRunner> runner;
  const bool ok = CheckInParallel(levels, out, [&](int level, std::FILE* to) {
    if (!runner) runner = std::make_unique<AttemptRunner>();
    return CheckOne(*runner, level, json, seed, to);
  });
  return ok ? 0 : 1;
}

int CheckPlayerLevels(const fs::path& dir, bool json, uint64_t seed, std::FILE* out,
                      std::optional<int> only) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::fprintf(out, "no folder %s\n", dir.string().c_str());
    return 1;
  }
  std::vector<PlayerLevels::Entry> entries;
  for (PlayerLevels::Entry& e : PlayerLevels::ListIn(dir))
    if (!only || e.number == *only) entries.push_back(std::move(e));
  if (entries.empty()) {
    std::fprintf(out, "no player levels (My_Level_N.json) in %s\n", dir.string().c_str());
    return 1;
  }
  std::vector<int> indices;
  for (size_t i = 0; i < entries.size(); ++i)
    indices.push_back(static_cast<int>(i));
  std::unique_ptr<AttemptRunner> runner;
  const bool ok = CheckInParallel(indices, out, [&](int i, std::FILE* to) {
    if (!runner) runner = std::make_unique<AttemptRunner>();
    return CheckPlayerFile(*runner, entries[static_cast<size_t>(i)], json, seed, to);
  });
  return ok ? 0 : 1;
}

int GradeLevels(const std::vector<int>& levels, bool json, std::FILE* out, const AttemptKit& kit) {
  std::vector<int> todo = levels;
  if (todo.empty())
    for (int level = 1; Attacks::Exists(level); ++level)
      todo.push_back(level);
  std::map<int, GridFigure> measured;
  bool ok = !todo.empty();
  for (int level : todo) {
    std::string error;
    auto attacks = Attacks::Load(level, error);
    if (!attacks) {
      PrintFailure(json, out, level, error);
      ok = false;
      continue;
    }
    GridFigure f;
    f.levelHash = LevelFileHash(level);
    const std::vector<ScriptedThrow> cells = LevelFigures::GridCells(attacks->watchRight);
    const bool byPairs = attacks->attacks.size() >= 2 && kit.empty();
    // Every attempt of the level, first the grid's cells, then (a level solved in two throws)
    // the pairs: a fixed draw, so a regrade of an unchanged level gives the same figure.
    std::vector<std::vector<ScriptedThrow>> attempts;
    for (const ScriptedThrow& cell : cells)
      attempts.push_back({cell});
    if (byPairs) {
      std::mt19937 draw(static_cast<uint32_t>(level) * 2654435761u);
      std::uniform_int_distribution<size_t> pick(0, cells.size() - 1);
      for (int i = 0; i < LevelFigures::kPairSamples; ++i) {
        const ScriptedThrow first = cells[pick(draw)], second = cells[pick(draw)];
        attempts.push_back({first, second});
      }
    }
    // Each attempt's verdict as "won stars" ("0 0" when it failed to run), spread over the
    // machine's cores; a runner per process, made where it runs.
    std::unique_ptr<AttemptRunner> spreadRunner;
    const std::vector<std::string> verdicts = SpreadAttempts(attempts.size(), [&](size_t i) {
      if (!spreadRunner) spreadRunner = std::make_unique<AttemptRunner>();
      std::string why;
      auto r = spreadRunner->Run(level, attempts[i], 1, AttemptRunner::Stop::AtVerdict, why, kit);
      return r && r->won ? "1 " + std::to_string(r->stars) : std::string("0 0");
    });
    for (size_t i = 0; i < attempts.size(); ++i) {
      const bool won = verdicts[i].size() > 2 && verdicts[i][0] == '1';
      const int stars = won ? std::atoi(verdicts[i].c_str() + 2) : 0;
      const bool pair = i >= cells.size();
      if (pair) {
        ++f.pairTries;
        if (won) ++f.pairWins;
      } else {
        ++f.cells;
        if (won) ++f.wins;
      }
      // Stars count over the cells, or over the pairs for a level graded by pairs.
      if (won && pair == byPairs && stars >= 1 && stars <= 3) ++f.starWins[3 - stars];
    }
    measured[level] = f;
    if (json) {
      nlohmann::json j = {{"level", level},
                          {"grid_wins", f.wins},
                          {"grid_cells", f.cells},
                          {"grid_share", Round4(f.share())},
                          {"three_star_share", Round4(f.starShare(3))}};
      if (f.pairTries > 0) j["pair_share"] = Round4(f.pairShare());
      if (!kit.empty()) j["with"] = kit.Name();
      std::fprintf(out, "%s\n", j.dump().c_str());
    } else {
      std::fprintf(out, "level %d%s%s: %d of %d first throws win (%.1f%%)", level,
                   kit.empty() ? "" : " with ", kit.Name().c_str(), f.wins, f.cells,
                   f.share() * 100);
      if (f.pairTries > 0)
        std::fprintf(out, ", %d of %d pairs (%.1f%%)", f.pairWins, f.pairTries,
                     f.pairShare() * 100);
      std::fprintf(out, "; wins with 3/2/1 stars: %d/%d/%d\n", f.starWins[0], f.starWins[1],
                   f.starWins[2]);
    }
    std::fflush(out);
  }
  // Several gradings may run side by side (one level each); the lock keeps each one's figures
  // from being lost to another's write.
  const fs::path lockPath = fs::temp_directory_path() / "grenadier-grade-levels.lock";
  const int lock = ::open(lockPath.c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  auto figures = ReadFigures();
  for (auto& [level, f] : measured) {
    if (kit.empty()) {
      // A new plain figure keeps the level's kit figures; each says what it was measured on.
      auto with = std::move(figures[level].with);
      figures[level] = f;
      figures[level].with = std::move(with);
    } else {
      figures[level].with[kit.Name()] = {f.wins, f.cells, f.levelHash};
    }
  }
  std::string error;
  const bool written = WriteFigures(figures, error);
  if (lock >= 0) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
  }
  if (!written) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return ok ? 0 : 1;
}

// The status is 1 if a line could not be parsed or played; a lost attempt is a normal answer and
// does not change it.
int RunAttemptList(int level, uint64_t seed, std::FILE* in, std::FILE* out, const AttemptKit& kit) {
  AttemptRunner runner;
  bool ok = true;
  std::string line;
  // The second half of the condition handles a last line with no newline: at end of input the loop
  // body runs once more for the text gathered, then breaks.
  for (int c; (c = std::fgetc(in)) != EOF || !line.empty();) {
    if (c != EOF && c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    std::string text = line;
    line.clear();
    // Drops the carriage return of Windows line ends along with trailing spaces; the trimmed text
    // is what the answer echoes.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    if (text.empty()) {
      if (c == EOF) break;
      continue;
    }
    std::vector<ScriptedThrow> throws;
    std::string error;
    nlohmann::json j;
    if (!ParseThrows(text, throws, error)) {
      j = {{"throws", text}, {"error", error}};
      ok = false;
    } else if (auto r = runner.Run(level, throws, seed, AttemptRunner::Stop::AtCompletionOrLoss,
                                   error, kit)) {
      j = nlohmann::json::parse(r->ToJson());
      j["throws"] = text;
    } else {
      j = {{"throws", text}, {"error", error}};
      ok = false;
    }
    std::fprintf(out, "%s\n", j.dump().c_str());
    // Flushed per answer, so a program driving this through a pipe can read one result before
    // sending the next line.
    std::fflush(out);
    if (c == EOF) break;
  }
  return ok ? 0 : 1;
}
