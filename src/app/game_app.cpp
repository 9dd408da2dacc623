#include "app/game_app.h"

#include <SDL.h>

#include <cstdio>

#include "app/game_session.h"
#include "platform/application.h"
#include "platform/log.h"

namespace {
constexpr uint64_t kDefaultSeed = 1;

int Fail(const std::string& message) {
  std::fprintf(stderr, "grenadier: %s\n", message.c_str());
  return 1;
}

int RunHeadless(const Options& options) {
  GameSession session;
  SessionConfig config;
  config.headless = true;
  config.dataDir = options.dataDir;
  config.seed = options.seed.value_or(kDefaultSeed);
  std::string error;
  if (!session.Start(config, error)) return Fail(error);
  const double seconds = options.seconds.value_or(0);
  // Game time may be frozen (a pause dialog); the real-time cap keeps the run finite.
  while (!Application::isQuitting() && Time::timeAsDouble() + 1e-9 < seconds &&
         Time::realtimeSinceStartupAsDouble() < seconds + 600)
    session.Step();
  return 0;
}

// SDL's window and event loop; the renderer draws into it.
int RunWindow(const Options& options) {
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
  SDL_Window* window = SDL_CreateWindow("Grenadier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        1280, 720, SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::string why = SDL_GetError();
    SDL_Quit();
    return Fail("cannot open the window (" + why + ")");
  }
  GameSession session;
  SessionConfig config;
  config.headless = false;
  config.dataDir = options.dataDir;
  config.seed = options.seed.value_or(kDefaultSeed);
  std::string error;
  int status = 0;
  if (!session.Start(config, error)) {
    status = Fail(error);
  } else {
    while (!Application::isQuitting()) {
      SDL_Event e;
      while (SDL_PollEvent(&e))
        if (e.type == SDL_QUIT) Application::Quit();
      const uint64_t begin = SDL_GetPerformanceCounter();
      session.Step();
      const int fps = Application::targetFrameRate();
      if (fps > 0) {
        double spent = static_cast<double>(SDL_GetPerformanceCounter() - begin) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
        double wait = 1.0 / fps - spent;
        if (wait > 0) SDL_Delay(static_cast<uint32_t>(wait * 1000));
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
}  // namespace

int RunGame(const Options& options) {
  if (!options.logFile.empty() && !Debug::SetLogFile(options.logFile))
    return Fail("cannot write the log file " + options.logFile);
  if (options.checkLevels || options.level || !options.inputFile.empty() ||
      !options.recordFile.empty() || !options.screenshot.empty()) {
    std::fprintf(stderr, "grenadier: this build cannot do that yet\n\n%s", Usage().c_str());
    return 2;
  }
  if (options.headless) return RunHeadless(options);
  return RunWindow(options);
}
