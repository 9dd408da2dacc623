// Every performance goal beside its anchor, in one run, for the notes and the CI log:
//
//   build/bench/bench_goals [--quick]
//
// It starts the benchmark programs beside it (Google Benchmark, JSON out, medians of five
// repetitions; three with --quick), the game and a minimal SDL program, and prints one line per
// goal: the figure, its anchor (a measurement of the same machine in the same minutes that the
// figure is read against, so that a busy machine moves both), the ratio, the goal and whether
// it is met. Cold starts are medians of eleven starts each, the game's and the anchor's taken in
// turn. Exit status 0 when every goal measured is met.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path g_dir;  // where the benchmark programs are
int g_repetitions = 5;

std::string Capture(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The median aggregate of the benchmark of `program` named by the regular expression `filter`:
// its JSON entry.
std::optional<nlohmann::json> Median(const std::string& program, const std::string& filter) {
  const std::string command = (g_dir / program).string() + " --benchmark_filter='" + filter +
                              "' --benchmark_repetitions=" + std::to_string(g_repetitions) +
                              " --benchmark_report_aggregates_only=true --benchmark_format=json" +
                              " 2>/dev/null";
  try {
    // A program that plays the game may log on standard output before the report.
    std::string out = Capture(command);
    // The spread of a figure that is always 0 is NaN, which JSON has no word for.
    for (size_t at; (at = out.find(": NaN")) != std::string::npos;)
      out.replace(at, 5, ": null");
    const size_t report = out.find("{\n  \"context\"");
    const nlohmann::json j =
        nlohmann::json::parse(report == std::string::npos ? out : out.substr(report));
    for (const auto& b : j.at("benchmarks"))
      if (b.value("aggregate_name", "") == "median" || b.value("run_type", "") == "iteration")
        return b;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_goals: no figures from %s: %s\n", program.c_str(), e.what());
  }
  return std::nullopt;
}

double Number(const std::optional<nlohmann::json>& b, const char* field) {
  return b && b->contains(field) && b->at(field).is_number() ? b->at(field).get<double>() : 0;
}

// Milliseconds from starting `command` to the "ready NS" it prints.
std::optional<double> StartMs(const std::string& command) {
  const auto t0 = std::chrono::system_clock::now().time_since_epoch();
  const std::string out = Capture(command);
  const size_t at = out.find("ready ");
  if (at == std::string::npos) return std::nullopt;
  const double ready = std::atof(out.c_str() + at + 6);
  return (ready - std::chrono::duration<double, std::nano>(t0).count()) / 1e6;
}

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int g_unmet = 0;

// One line: what, the figure, its anchor, the ratio, the goal, met or not.
void Line(const char* what, double figure, const char* unit, const char* anchorWhat, double anchor,
          const char* goalText, bool met) {
  std::printf("%-34s %10.2f %-8s | %-30s %9.2f | x%-7.2f | %-22s %s\n", what, figure, unit,
              anchorWhat, anchor, anchor > 0 ? figure / anchor : 0.0, goalText,
              met ? "met" : "NOT MET");
  if (!met) ++g_unmet;
}

void ColdStart(bool window) {
  const std::string game = GRENADIER_PROGRAM;
  const std::string anchor = (g_dir / "minimal_sdl_start").string();
  std::vector<double> ours, theirs;
  for (int i = 0; i < 11; ++i) {
    char dir[] = "/tmp/grenadier-goals-XXXXXX";
    if (!mkdtemp(dir)) return;
    const std::string mode = window ? "" : " --headless";
    if (auto ms = StartMs(game + " --data-dir " + dir + mode + " --report-start 2>/dev/null"))
      ours.push_back(*ms);
    if (auto ms = StartMs(anchor + mode + " 2>/dev/null")) theirs.push_back(*ms);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  const double median = MedianOf(ours);
  if (window)
    Line("cold start, window", median, "ms", "a minimal SDL window", MedianOf(theirs), "<= 80 ms",
         !ours.empty() && median <= 80);
  else
    Line("cold start, headless", median, "ms", "a minimal SDL program", MedianOf(theirs),
         "<= 25 ms", !ours.empty() && median <= 25);
}
}  // namespace

int main(int argc, char** argv) {
  g_dir = fs::absolute(fs::path(argv[0])).parent_path();
  if (argc > 1 && std::strcmp(argv[1], "--quick") == 0) g_repetitions = 3;
  std::printf("%-34s %19s | %-30s %9s | %-8s | %-22s\n", "goal", "figure", "anchor", "", "ratio",
              "target");

  // A headless attempt, against bare Box2D stepping 200 bodies 500 times (10 game seconds).
  const auto attempt = Median("bench_level", "^BM_AttemptHeadless$");
  const auto bare = Median("bench_physics", "^BM_BareBox2D$");
  const double rate = Number(attempt, "game_s_per_s");
  Line("attempt, game s per CPU s", rate, "", "bare Box2D 10 game s, CPU ms",
       Number(bare, "cpu_time"), ">= 5000", rate >= 5000);
  const auto scene = Median("bench_physics", "^BM_EngineScene$");
  const double step = Number(scene, "cpu_time");
  Line("engine step, 200 bodies, CPU ms", step, "ms", "bare Box2D, CPU ms",
       Number(bare, "cpu_time"), "<= 1.10 x anchor", step <= 1.10 * Number(bare, "cpu_time"));

  // The software frame, against the same frame's sprites drawn as triangles.
  const auto frame = Median("bench_render", "^BM_RenderFrame$");
  const auto triangles = Median("bench_render", "^BM_RenderFrameTriangles$");
  const double frameMs = Number(frame, "cpu_time");
  Line("software frame, 300 sprites", frameMs, "ms", "the same as triangles, ms",
       Number(triangles, "cpu_time"), "<= 4 ms", frameMs > 0 && frameMs <= 4);

  // A player's journey drawn by the software window's path: the complete dialog's worst frame
  // and the longest a frame waited for a record's key, against one key's derivation.
  const auto journey = Median("bench_screens", "^BM_JourneyWinLevel");
  const auto firstRead = Median("bench_prefs", "^BM_FirstRead$");
  const double dialogWorst = Number(journey, "dialog_worst_ms");
  Line("complete dialog, worst frame", dialogWorst, "ms", "a 60 fps frame, ms", 16.7, "<= 16.7 ms",
       journey && dialogWorst <= 16.7);
  const double deriveWorst = Number(journey, "derive_worst_ms");
  Line("a frame's key derivations", deriveWorst, "ms", "one key's first read, ms",
       Number(firstRead, "cpu_time") / 1000, "<= 2 ms", journey && deriveWorst <= 2);

  ColdStart(false);
  if (std::getenv("DISPLAY"))
    ColdStart(true);
  else
    std::printf("%-34s (no display: run under xvfb-run -a for the window's figure)\n",
                "cold start, window");

  // The level check over every core, against the CPU time it spent.
  {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(
        (std::string(GRENADIER_PROGRAM) + " --check-levels --json >/dev/null 2>&1").c_str());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) +
                       seconds(after.ru_stime) - seconds(before.ru_stime);
    Line("level check, wall s", wall, "s", "its CPU s", cpu, "several cores at work",
         status == 0 && cpu > 2 * wall);
  }
  return g_unmet == 0 ? 0 : 1;
}
