// The program's screenshot, replay and window features, run as CI and tools run them.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "app/game_app.h"
#include "app/screenshots.h"
#include "platform/audio/mixer_library.h"
#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "platform/data/prefs_store.h"
#include "platform/net/curl_library.h"
#include "platform/ui/input.h"
#include "state/progress.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {
struct RunResult {
  int status = -1;
  std::string output;  // stdout and stderr
  double seconds = 0;  // wall-clock time the run took
};

RunResult Program(const std::string& args, const std::string& prefix = "") {
  TempDir data;
  const std::string cmd = prefix + std::string(GRENADIER_BINARY) + " --data-dir " +
                          data.path().string() + " " + args + " 2>&1";
  RunResult run;
  const auto start = std::chrono::steady_clock::now();
  ShellRun shell = RunShell(cmd);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = shell.status;
  run.output = std::move(shell.output);
  return run;
}

struct Png {
  int width = 0;
  int height = 0;
  size_t colours = 0;  // distinct colours on a coarse grid
};

Png ReadPng(const fs::path& file) {
  Png png;
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  if (!loaded) return png;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return png;
  png.width = rgba->w;
  png.height = rgba->h;
  std::set<uint32_t> seen;
  for (int y = 0; y < rgba->h; y += 8)
    for (int x = 0; x < rgba->w; x += 8)
      seen.insert(*reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) +
                                                     y * rgba->pitch + x * 4));
  png.colours = seen.size();
  SDL_FreeSurface(rgba);
  return png;
}

bool HaveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}
}  // namespace

TEST(Screenshots, TimedShotsAreNamedAfterTheirTime) {
  const struct {
    const char* file;
    double time;
    const char* expected;
  } cases[] = {
      {"shot.png", 1.5, "shot-1.5.png"},
      {"out/title.png", 3, "out/title-3.png"},
      {"/tmp/a.b.png", 0.25, "/tmp/a.b-0.25.png"},
      {"noext", 12, "noext-12.png"},
  };
  for (auto& c : cases)
    EXPECT_EQ(ScreenshotPathAt(c.file, c.time), fs::path(c.expected));

  ScreenshotSchedule shots({3, 1.5, 1.5});
  EXPECT_TRUE(shots.TakeDue(1.0).empty());
  EXPECT_EQ(shots.TakeDue(1.4999999), (std::vector<double>{1.5}));
  EXPECT_TRUE(shots.TakeDue(2).empty());
  EXPECT_EQ(shots.Missed(), (std::vector<double>{3}));
}

// Losing focus and going to the background pause the game (it saves then); coming back resumes
// it. Other window events leave it alone.
TEST(Program, FocusAndBackgroundEventsPauseAndResume) {
  auto window = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
  };
  auto app = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
  };
  const struct {
    SDL_Event event;
    std::optional<bool> paused;
  } cases[] = {
      {window(SDL_WINDOWEVENT_FOCUS_LOST), true}, {window(SDL_WINDOWEVENT_FOCUS_GAINED), false},
      {app(SDL_APP_WILLENTERBACKGROUND), true},   {app(SDL_APP_TERMINATING), true},
      {app(SDL_APP_DIDENTERFOREGROUND), false},   {window(SDL_WINDOWEVENT_MOVED), std::nullopt},
      {app(SDL_MOUSEMOTION), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PauseChangeOf(c.event), c.paused) << c.event.type << "/" << int(c.event.window.event);

  // Both a focus loss and the trip to the background come when a phone sends the game away;
  // components hear one pause.
  struct Counter : Component {
    std::vector<bool> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
  };
  GameHarness game;
  auto* counter = GameObject::Create("Counter")->AddComponent<Counter>();
  game.session().SetPaused(true);
  game.session().SetPaused(true);
  game.session().SetPaused(false);
  EXPECT_EQ(counter->heard, (std::vector<bool>{true, false}));
}

TEST(Program, VersionIsTheBuildsAndTheLogFileCarriesIt) {
  const RunResult version = Program("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "grenadier " GRENADIER_EXPECTED_VERSION "\n");
  TempDir dir;
  const fs::path log = dir.path() / "run.log";
  ASSERT_EQ(Program("--headless --seconds 0.1 --log " + log.string()).status, 0);
  std::ifstream in(log);
  std::string first;
  std::getline(in, first);
  EXPECT_NE(first.find("grenadier " GRENADIER_EXPECTED_VERSION), std::string::npos) << first;
}

// The sound mixer and libcurl, with the dozens of libraries each pulls in, are opened only when
// a device opens or a request goes out: a headless start, through the loading screen to the
// map and its music, maps neither (the system's loader lists every file it maps).
TEST(Program, AHeadlessStartMapsNeitherTheMixerNorTheHttpLibrary) {
  if (!MixerLibrary::OpenedAtRunTime() || !Net::CurlLibrary::OpenedAtRunTime())
    GTEST_SKIP() << "this build links them";
  const RunResult run = Program("--headless --seconds 4", "LD_DEBUG=files ");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_NE(run.output.find("file=libSDL2-2.0.so.0"), std::string::npos)
      << "the loader does not list what it maps here";
  for (const std::string& library : {MixerLibrary::File(), Net::CurlLibrary::File()})
    EXPECT_EQ(run.output.find(library), std::string::npos) << library << " was mapped";
}

TEST(Program, HeadlessScreenshotsShowTheStartScene) {
  TempDir out;
  const fs::path shot = out.path() / "shot.png";
  const RunResult run = Program("--headless --seconds 1.5 --screenshot " + shot.string() +
                                " --screenshot-at 0.02,1.25");
  ASSERT_EQ(run.status, 0) << run.output;
  // The loading screen from its first frames, then the level map once it has faded in.
  for (const fs::path& file : {shot, out.path() / "shot-0.02.png", out.path() / "shot-1.25.png"}) {
    const Png png = ReadPng(file);
    EXPECT_EQ(png.width, 1280) << file;
    EXPECT_EQ(png.height, 720) << file;
    EXPECT_GT(png.colours, 100u) << file << " looks blank";
  }
}

TEST(Program, HeadlessReplayEndsAtQuitOrASecondAfterTheLastEvent) {
  TempDir dir;
  dir.Write("quit.txt", "0.2 down 640 360\n0.3 move 600 380\n0.4 up 600 380\n1 quit\n");
  dir.Write("open.txt", "0.5 key escape\n");
  dir.Write("bad.txt", "0.5 down 640 360\n0.6 wiggle\n");
  const fs::path shot = dir.path() / "end.png";
  RunResult run = Program("--headless --input " + (dir.path() / "quit.txt").string() +
                          " --screenshot " + shot.string() + " --screenshot-at 0.9,5");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir.path() / "end-0.9.png"));
  EXPECT_EQ(ReadPng(shot).width, 1280);
  // The quit came first: the shot at 5 s was never reached, and the log says so.
  EXPECT_FALSE(fs::exists(dir.path() / "end-5.png"));
  EXPECT_NE(run.output.find("ended before the screenshot at 5"), std::string::npos) << run.output;

  run = Program("--headless --input " + (dir.path() / "open.txt").string() + " --screenshot " +
                shot.string() + " --screenshot-at 1.4,1.6");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(dir.path() / "end-1.4.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "end-1.6.png")) << "ran past the last event + 1 s";

  run = Program("--headless --input " + (dir.path() / "bad.txt").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("bad.txt:2: unknown event 'wiggle'"), std::string::npos) << run.output;
  run = Program("--headless --input " + (dir.path() / "missing.txt").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
}

TEST(Program, HeadlessRunsAMinuteOfGameTimeWithoutScreenshots) {
  const RunResult run = Program("--headless --seconds 60");
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(Program, ScriptedLevelRunPrintsOneJsonResultLine) {
  RunResult run = Program("--headless --level 1 --throws 45:0.6 --json");
  EXPECT_EQ(run.status, 0) << run.output;
  const size_t open = run.output.find("{\"");
  ASSERT_NE(open, std::string::npos) << run.output;
  const Json line = Json::parse(run.output.substr(open, run.output.find('\n', open) - open));
  for (const char* key : {"level", "won", "stars", "score", "kills", "grenades_left", "time_left",
                          "game_seconds", "coins_paid", "balance", "stars_stored", "best_score"})
    EXPECT_TRUE(line.contains(key)) << key;
  EXPECT_EQ(line["level"], 1);
  EXPECT_EQ(line["grenades_left"], 2);
  // A first three-star win is paid 600 to 800 coins, all counted in before the run ends.
  EXPECT_EQ(line["stars_stored"], 3);
  EXPECT_GE(line["coins_paid"], 600);
  EXPECT_LE(line["coins_paid"], 800);
  EXPECT_EQ(line["balance"], 3000 + line["coins_paid"].get<int>());

  // A level that does not exist (one past the last shipped) is said once, and nothing else is.
  run = Program("--headless --level 51 --throws 45:0.6");
  EXPECT_EQ(run.status, 2);
  const std::string file = "levels/Level_51.json";
  const size_t said = run.output.find(file);
  EXPECT_NE(said, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(file, said + file.size()), std::string::npos) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  run = Program("--headless --level 1 --throws 45:x");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("--throws needs items like 45:0.6"), std::string::npos) << run.output;
}

// Phones kill games in the background without warning. A player's journey from the level map
// (level 1's slot, its stored throw by touch), and the game killed the moment the level has ended:
// the next start still finds that attempt and its score.
TEST(Program, AGameKilledRightAfterALevelsEndKeepsItsRecords) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  dir.Write("journey.txt",
            "1.3 down 640 336\n1.4 up 640 336\n"   // level 1 on the map
            "5.6 down 900 200\n5.65 up 900 200\n"  // a tap puts away the first level's hand
            // 45 degrees, length 0.6, once the intro is over
            "6.1 down 312 393\n6.2 move 291 415\n6.3 move 270 436\n6.4 up 270 436\n"
            "600 quit\n");
  const std::string journey = (dir.path() / "journey.txt").string();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(GRENADIER_BINARY, "grenadier", "--headless", "--data-dir", data.c_str(), "--input",
          journey.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  FILE* log = fdopen(pipeFds[0], "r");
  std::string lines;
  bool ended = false;
  char line[1024];
  while (!ended && fgets(line, sizeof line, log)) {
    lines += line;
    ended = std::string(line).find("LEVEL: level 1 won") != std::string::npos;
  }
  if (ended) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(log);
  ASSERT_TRUE(ended) << lines;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the game ended first\n"
                                                                  << lines;

  Paths::SetDataDir(data);
  Settings::Load();
  ASSERT_TRUE(PlayerPrefs::Open(data));
  EXPECT_EQ(Tossa::Utils::GetNumAttempts(1), 1);
  EXPECT_EQ(LevelController::GetHightScore(1, 0), 3000);
  PlayerPrefs::Close();
}

TEST(Program, RealWindowOpensRendersAndClosesUnderXvfb) {
  if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed; the real-window test needs it";
  TempDir dir;
  // The quit comes once the level map has loaded and faded in.
  dir.Write("quit.txt", "0.3 down 400 300\n0.5 move 500 320\n0.6 up\n2.5 quit\n");
  const fs::path shot = dir.path() / "window.png";
  const fs::path record = dir.path() / "recorded.txt";
  // Recording while replaying writes what the input step took in: the replay itself.
  const RunResult run = Program("--input " + (dir.path() / "quit.txt").string() + " --record " +
                                    record.string() + " --screenshot " + shot.string(),
                                "env -u WAYLAND_DISPLAY xvfb-run -a -s '-screen 0 1280x800x24' ");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_LT(run.seconds, 30.0);
  const Png png = ReadPng(shot);
  EXPECT_EQ(png.width, 1280) << run.output;
  EXPECT_EQ(png.height, 720);
  EXPECT_GT(png.colours, 100u) << "the window showed nothing";

  std::ifstream in(record);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<InputEvent> events;
  std::string error;
  ASSERT_TRUE(ParseInputScript(text, "recorded.txt", events, error)) << error << "\n" << text;
  EXPECT_NE(text.find(" down 400 300\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" up 500 320\n"), std::string::npos) << text;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, InputEvent::Kind::Quit);
  // Taken on the first frame at or after its time; a loaded machine (a sanitizer build on
  // software GL) can take a few tenths of a second per frame.
  EXPECT_GE(events.back().time, 2.5 - 1e-6);
  EXPECT_LT(events.back().time, 3.5);
}
