#include "app/game_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "app/contact_sheet.h"
#include "app/frame_pacer.h"
#include "app/game_session.h"
#include "app/level_check.h"
#include "app/level_run.h"
#include "app/load_error_screen.h"
#include "app/screenshots.h"
#include "editor/level_editor.h"
#include "level/main_controller.h"
#include "platform/audio/audio.h"
#include "platform/core/application.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/input.h"
#include "platform/ui/ui.h"
#include "play/attacks.h"
#include "state/currency.h"
#include "widgets/screen_fader.h"

namespace {
constexpr uint64_t kDefaultSeed = 1;
// A replay runs on this long after its last event, so what that event started can be seen.
constexpr double kAfterLastEvent = 1.0;
// Headless runs on game time; a run whose game time stands still (a pause that never closes)
// still ends after this much more real time.
constexpr double kRealTimeSlack = 600.0;
// --report-start gives up after this many frames without one that takes input.
constexpr int kReportStartFrames = 600;

// The first frame that takes input: drawn, and no cover over the screen.
bool ReadyForInput() {
  ScreenFader* fader = ScreenFader::instance;
  return Time::frameCount() >= 1 && !(fader && fader->image && fader->image->enabled());
}

// --report-start: the wall-clock moment, so a script that noted when it started the process can
// tell how long the start took.
void ReportReady() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf(
      "ready %lld\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  std::fflush(stdout);
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "grenadier: %s\n", message.c_str());
  return 1;
}

bool LoadInputFile(const std::string& path, std::vector<InputEvent>& events, std::string& error) {
  std::string why;
  const std::optional<std::string> text = Files::ReadBounded(path, why);
  if (!text) {
    error = "INPUT: cannot read " + path + " (" + why + ")";
    return false;
  }
  return ParseInputScript(*text, path, events, error);
}

SessionConfig MakeConfig(const Options& options, bool headless, RenderDevice* device) {
  SessionConfig config;
  config.headless = headless;
  config.dataDir = options.dataDir;
  config.seed = options.seed.value_or(kDefaultSeed);
  config.device = device;
  config.screenWidth = options.windowWidth;
  config.screenHeight = options.windowHeight;
  config.safeArea = {options.safeLeft, options.safeTop, options.safeRight, options.safeBottom};
  config.language = options.language;
  return config;
}

// Saves the frame `device` shows now; false (logged by the device) when it cannot.
bool Save(RenderDevice& device, const std::filesystem::path& file) {
  if (!device.SavePng(file)) return false;
  Debug::Log("APP: wrote " + file.string());
  return true;
}

void ReportMissed(const ScreenshotSchedule& shots) {
  for (double t : shots.Missed())
    Debug::LogWarning("APP: the run ended before the screenshot at " + std::to_string(t) + " s");
}

// Ends a replay once its last event is a second behind.
bool ReplayDone(const InputSystem& input) {
  return input.scriptFinished() &&
         InputSystem::Now() + 1e-9 >= input.scriptEndTime() + kAfterLastEvent;
}

// More than any level code holds (a longer one is refused as too long when pasted).
constexpr std::uintmax_t kMaxClipboardBytes = 1u << 20;

// What both headless runs set up: the replayed input, a software renderer for screenshot runs
// (the software rasteriser costs far more than the game logic, so they draw just the frames
// they keep), and a session that draws only when asked.
struct HeadlessRun {
  std::vector<InputEvent> script;
  std::unique_ptr<RenderDevice> device;
  GameSession session;
  bool replay = false;
  bool shooting = false;
  bool scriptUnreadable = false;

  // `startScene` replaces the configured start scene when given.
  bool Start(const Options& options, std::optional<int> startScene, std::string& error) {
    const std::string& file = options.editScript.empty() ? options.inputFile : options.editScript;
    replay = !file.empty();
    if (replay && !LoadInputFile(file, script, error)) {
      scriptUnreadable = true;
      return false;
    }
    if (!options.clipboardFile.empty()) {
      std::string why;
      const std::optional<std::string> text =
          Files::ReadBounded(options.clipboardFile, why, kMaxClipboardBytes);
      if (!text) {
        error = "cannot read " + options.clipboardFile + " (" + why + ")";
        return false;
      }
      Clipboard::SetText(*text);
    }
    shooting = !options.screenshot.empty();
    if (shooting) {
      // Screenshots come out at the screen's size.
      device = options.windowWidth > 0
                   ? RenderDevice::CreateHeadless(options.windowWidth, options.windowHeight)
                   : RenderDevice::CreateHeadless();
      if (!device) {
        error = "cannot create the headless renderer";
        return false;
      }
    }
    SessionConfig config = MakeConfig(options, true, device.get());
    if (startScene) config.startScene = *startScene;
    if (!session.Start(config, error)) return false;
    render().SetRenderEveryFrame(false);
    return true;
  }
  RenderSystem& render() { return session.engine().GetSystem<RenderSystem>(); }
  InputSystem& input() { return session.engine().GetSystem<InputSystem>(); }
  // Draws and saves the screenshots due by now; false when one could not be written.
  bool SaveDueShots(ScreenshotSchedule& shots, const std::string& path) {
    if (!shooting) return true;
    const auto due = shots.TakeDue(InputSystem::Now());
    if (!due.empty()) render().RenderFrame();
    bool saved = true;
    for (double t : due)
      saved = Save(*device, ScreenshotPathAt(path, t)) && saved;
    return saved;
  }
};
int RunHeadless(const Options& options) {
  std::string error;
  HeadlessRun run;
  // The editor opens first for an edit script or a level to edit.
  const bool editing = !options.editScript.empty() || !options.editFile.empty();
  if (!options.editFile.empty()) LevelEditor::OpenNext(options.editFile);
  if (!run.Start(options, editing ? std::optional<int>(kEditorScene) : std::nullopt, error)) {
    if (!options.editScript.empty() && run.scriptUnreadable) {
      // The script itself could not be read or parsed: the command was wrong.
      std::fprintf(stderr, "grenadier: --edit-script: %s\n", error.c_str());
      return 2;
    }
    return Fail(error);
  }
  InputSystem& input = run.input();
  if (run.replay) input.PlayScript(std::move(run.script));

  ScreenshotSchedule shots(options.screenshotAt);
  const double seconds = options.seconds.value_or(0);
  // Without --seconds or --input a run is over at once; a screenshot still needs one frame.
  const int minimumFrames = run.shooting ? 1 : 0;
  const double realLimit =
      std::max(seconds, run.replay ? input.scriptEndTime() + kAfterLastEvent : 0.0) +
      kRealTimeSlack;
  int frames = 0;
  while (!Application::isQuitting()) {
    if (options.reportStart && frames > 0 && ReadyForInput()) {
      ReportReady();
      return 0;
    }
    if (options.reportStart && frames >= kReportStartFrames) return Fail("no frame took input");
    if (options.seconds && Time::timeAsDouble() + 1e-9 >= seconds) break;
    if (run.replay && ReplayDone(input)) break;
    if (!options.seconds && !run.replay && !options.reportStart && frames >= minimumFrames) break;
    if (Time::realtimeSinceStartupAsDouble() > realLimit) break;
    run.session.Step();
    ++frames;
    // A screen that cannot load never comes: the run has failed, whatever it was waiting for.
    if (!SceneManager::LoadFailure().empty())
      return Fail("a scene did not load: " + SceneManager::LoadFailure());
    if (!run.SaveDueShots(shots, options.screenshot)) return 1;
  }
  if (run.shooting) {
    run.render().RenderFrame();
    if (!Save(*run.device, options.screenshot)) return 1;
    ReportMissed(shots);
  }
  return 0;
}

// One level attempt headless, from a script of throws; exit 2 when the level does not load.
int RunLevelHeadless(const Options& options) {
  std::vector<ScriptedThrow> throws;
  std::string error;
  if (options.throws && !ParseThrows(*options.throws, throws, error)) {
    std::fprintf(stderr, "grenadier: %s\n", error.c_str());
    return 2;
  }
  HeadlessRun run;
  if (!run.Start(options, -1, error)) return Fail(error);
  if (!Attacks::Exists(*options.level)) {
    int last = 0;
    while (Attacks::Exists(last + 1))
      ++last;
    std::fprintf(stderr,
                 "grenadier: --level %d: there is no such level (no levels/Level_%d.json; the "
                 "game has levels 1 to %d)\n",
                 *options.level, *options.level, last);
    return 2;
  }
  if (!OpenLevel(run.session, *options.level, error, {options.character, options.magnet})) {
    // The game scene logs why its level does not load; say it once. A level file that does not
    // load is a bad asset, not bad usage.
    const bool logged = MainController::instance && MainController::instance->levelFailed();
    if (!logged || !options.logFile.empty()) std::fprintf(stderr, "grenadier: %s\n", error.c_str());
    return 1;
  }
  ScreenshotSchedule shots(options.screenshotAt);
  bool saved = true;
  auto onFrame = [&] { saved = run.SaveDueShots(shots, options.screenshot) && saved; };
  InputSystem& input = run.input();
  if (run.replay) input.PlayScript(std::move(run.script));
  const int balanceBefore = CurrencyController::GetBalance();
  LevelResult result = PlayThrows(run.session, throws, 200, onFrame,
                                  [&] { return run.replay && ReplayDone(input); });
  // The run goes on until the complete dialog has counted everything in, so the result says what
  // the player was paid and what is stored.
  if (!SettleCompletion(run.session, result, balanceBefore, 30, onFrame) && result.completed)
    Debug::LogWarning("APP: the complete dialog had not finished after 30 s");
  if (run.shooting) {
    // The last picture shows how the attempt ended: the complete dialog once it has come up.
    for (int i = 0; i < 30; ++i) {
      run.session.Step();
      onFrame();
    }
    run.render().RenderFrame();
    saved = Save(*run.device, options.screenshot) && saved;
    ReportMissed(shots);
  }
  if (options.json) {
    std::printf("%s\n", result.ToJson().c_str());
  } else {
    std::printf(
        "level %d: %s, %d stars, score %d, %d kills, %d grenades left, %d s left; %d coins paid "
        "(balance %d), best %d stars\n",
        result.level, result.completed ? (result.won ? "won" : "lost") : "not finished",
        result.stars, result.score, result.kills, result.grenades_left, result.time_left,
        result.coins_paid, result.balance, result.stars_stored);
  }
  return saved ? 0 : 1;
}

// Writes each event the window's input step takes in, one line each, flushed as it goes so a
// crash keeps what came before it.
class Recorder {
 public:
  bool Open(const std::string& path) {
    m_out.open(path, std::ios::binary | std::ios::trunc);
    if (!m_out) return false;
    m_out << "# grenadier input: TIME KIND ARGS; seconds since start, reference pixels "
             "(720 high, origin top left; 1280 wide on a 16:9 screen)\n";
    m_out.flush();
    return true;
  }
  void Write(const InputEvent& e) {
    m_out << FormatInputEvent(e) << '\n';
    m_out.flush();
  }

 private:
  std::ofstream m_out;
};

// SDL's window and event loop; the renderer draws into it.
int RunWindow(const Options& options) {
  std::vector<InputEvent> script;
  std::string error;
  const bool replay = !options.inputFile.empty();
  if (replay && !LoadInputFile(options.inputFile, script, error)) return Fail(error);
  Recorder recorder;
  if (!options.recordFile.empty() && !recorder.Open(options.recordFile))
    return Fail("cannot write the input recording " + options.recordFile);

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return Fail(std::string("no display available (") + SDL_GetError() +
                "); run with --headless to play without a window");
  // Without a display SDL falls back to drivers that draw nowhere; a player would see nothing.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_Quit();
    return Fail("no display available; run with --headless to play without a window");
  }
  int status = 0;
  {
    std::unique_ptr<RenderDevice> device = RenderDevice::OpenWindow(
        options.windowWidth > 0 ? options.windowWidth : kReferenceWidth,
        options.windowHeight > 0 ? options.windowHeight : kReferenceHeight, true,
        options.renderer == "gpu"        ? WindowRenderer::Gpu
        : options.renderer == "software" ? WindowRenderer::Software
                                         : WindowRenderer::Auto);
    if (!device) {
      SDL_Quit();
      return Fail("cannot open the window (" + std::string(SDL_GetError()) + ")");
    }
    const bool shooting = !options.screenshot.empty();
    // A window's frame is gone once presented; screenshot runs keep a copy of each.
    if (shooting) device->SetKeepFrames(true);
    ScreenshotSchedule shots(options.screenshotAt);

    // The session goes before the device: its drawables and text textures use the renderer.
    GameSession session;
    SessionConfig config = MakeConfig(options, false, device.get());
    if (options.level) config.startScene = -1;
    if (!options.editFile.empty()) {
      LevelEditor::OpenNext(options.editFile);
      config.startScene = kEditorScene;
    }
    if (!session.Start(config, error)) {
      status = Fail(error);
    } else if (options.level && !OpenLevel(session, *options.level, error)) {
      // The game scene itself sends the player to the level map; only a scene that cannot load
      // at all ends the run.
      if (!MainController::instance && SceneManager::GetActiveSceneIndex() != kMenuScene &&
          !SceneManager::LoadSceneNow(kMenuScene, error))
        status = Fail(error);
    }
    if (status == 0) {
      InputSystem& input = session.engine().GetSystem<InputSystem>();
      if (replay) input.PlayScript(std::move(script));
      // Drawn on the CPU, a frame that shows what the last one showed is not drawn again; a GPU
      // window keeps presenting, its vsync is what paces the loop.
      if (device->DrawsInSoftware() && !shooting)
        session.engine().GetSystem<RenderSystem>().SetSkipUnchanged(true);
      if (!options.recordFile.empty())
        input.SetRecorder([&recorder](const InputEvent& e) { recorder.Write(e); });
      bool closing = false;
      bool audioStarted = false;
      // Frames at the display's pace: its vsync where presenting waits for it, else the
      // game's frame rate (or the display's) by the clock.
      FramePacer pacer(
          [] {
            return std::chrono::duration<double>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
          },
          [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
          });
      int pacedFps = 0;
      auto configurePacer = [&] {
        pacedFps = Application::targetFrameRate();
        const int rate = pacedFps > 0 ? pacedFps : device->DisplayRefreshRate();
        pacer.Configure(1.0 / (rate > 0 ? rate : 60), device->PresentWaitsForVsync());
      };
      configurePacer();
      while (!Application::isQuitting()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
          if (const std::optional<bool> paused = PauseChangeOf(e)) session.SetPaused(*paused);
          // Whatever happens to the window (shown, exposed, resized), it gets a fresh frame.
          if (e.type == SDL_WINDOWEVENT) device->Invalidate();
          if (e.type == SDL_QUIT && !closing) {
            // Through the input step, so a recording ends where the player closed the window.
            closing = true;
            input.Inject({0, InputEvent::Kind::Quit, 0, 0, KeyCode::None});
          } else {
            input.HandleSdlEvent(e, *device);
          }
        }
        if (replay && ReplayDone(input)) break;
        session.Step();
        if (!SceneManager::LoadFailure().empty()) {
          ShowLoadErrorScreen();
          status = 1;
        }
        if (options.reportStart && ReadyForInput()) {
          ReportReady();
          break;
        }
        // The first frame is on screen: the sounds are synthesised now, beside the game.
        if (!audioStarted) {
          audioStarted = true;
          AudioClips::StartRendering();
        }
        for (double t : shots.TakeDue(InputSystem::Now()))
          if (!Save(*device, ScreenshotPathAt(options.screenshot, t))) status = 1;
        if (Application::targetFrameRate() != pacedFps) configurePacer();
        pacer.FramePresented();
      }
      if (shooting) {
        if (!Save(*device, options.screenshot)) status = 1;
        ReportMissed(shots);
      }
    }
  }
  SDL_Quit();
  return status;
}
}  // namespace

std::optional<bool> PauseChangeOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return false;
      return std::nullopt;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_TERMINATING:
      return true;
    case SDL_APP_DIDENTERFOREGROUND:
      return false;
    default:
      return std::nullopt;
  }
}

int RunGame(const Options& options) {
  if (!options.logFile.empty() && !Debug::SetLogFile(options.logFile))
    return Fail("cannot write the log file " + options.logFile);
  std::string error;
  if (!Paths::ResolveAssetDir(
          options.assetsDir.empty() ? std::nullopt : std::optional(options.assetsDir), error))
    return Fail(error);
  // A log kept in a file is read later, maybe from another build: it says which one wrote it.
  // Headless runs that log to stderr keep their output to what the run itself reports.
  if (!options.logFile.empty() || !options.headless)
    Debug::Log("APP: grenadier " + Application::version() + ", assets from " +
               Paths::AssetDir().string());
  if (options.checkLevels && !options.levelsDir.empty())
    return CheckPlayerLevels(options.levelsDir, options.json, options.seed.value_or(kDefaultSeed),
                             stdout, options.level);
  if (options.checkLevels)
    return CheckLevels(options.json, options.seed.value_or(kDefaultSeed), stdout, options.level);
  if (!options.contactSheet.empty()) return WriteContactSheet(options.contactSheet);
  if (options.gradeLevels) {
    std::vector<int> levels;
    if (options.level) levels.push_back(*options.level);
    return GradeLevels(levels, options.json, stdout, {options.character, options.magnet});
  }
  if (!options.attemptsFile.empty()) {
    std::FILE* in =
        options.attemptsFile == "-" ? stdin : std::fopen(options.attemptsFile.c_str(), "r");
    if (!in) return Fail("cannot read " + options.attemptsFile);
    const int status = RunAttemptList(*options.level, options.seed.value_or(kDefaultSeed), in,
                                      stdout, {options.character, options.magnet});
    if (in != stdin) std::fclose(in);
    return status;
  }
  if (options.headless && options.level) return RunLevelHeadless(options);
  if (options.headless) return RunHeadless(options);
  return RunWindow(options);
}
