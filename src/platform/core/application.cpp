/*
 * Keeps process-wide run settings in file-local variables behind plain getters and setters. Quit
 * only raises a flag, which stays set until ResetQuit. OpenURL does the real work, passing a link
 * through the handler, the scheme test and the headless test before SDL sees it.
 */
#include "platform/core/application.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace {
bool g_quit = false;
int g_targetFrameRate = 60;
bool g_headless = false;
bool g_internet = true;
std::function<void(const std::string&)> g_openUrl;
}  // namespace

namespace Application {
void Quit() {
  g_quit = true;
}
bool isQuitting() {
  return g_quit;
}
void ResetQuit() {
  g_quit = false;
}
int targetFrameRate() {
  return g_targetFrameRate;
}
void SetTargetFrameRate(int fps) {
  g_targetFrameRate = fps;
}
bool isHeadless() {
  return g_headless;
}
void SetHeadless(bool headless) {
  g_headless = headless;
}

void OpenURL(const std::string& url) {
  // An installed handler takes the link before the scheme test, so it also receives links that
  // would be refused below.
  if (g_openUrl) {
    g_openUrl(url);
    return;
  }
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
    Debug::LogWarning("APP: refusing to open a link that is not http(s): " + url);
    return;
  }
  if (g_headless) {
    Debug::Log("APP: would open " + url);
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0)
    Debug::LogWarning(std::string("APP: cannot open link: ") + SDL_GetError());
}

void SetOpenURLHandler(std::function<void(const std::string&)> handler) {
  g_openUrl = std::move(handler);
}

bool internetReachable() {
  return g_internet;
}
void SetInternetReachable(bool reachable) {
  g_internet = reachable;
}

std::string version() {
  return GRENADIER_VERSION;
}
}  // namespace Application
