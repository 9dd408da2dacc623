#include "platform/ui/clipboard.h"

#include <SDL.h>

#include "platform/core/application.h"

namespace Clipboard {
namespace {
// The stand-in of headless runs: one text per process, as a device has one clipboard.
std::string& StandIn() {
  static std::string text;
  return text;
}

bool SystemClipboard() {
  return !Application::isHeadless() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
}  // namespace

bool SetText(std::string_view text) {
  if (!SystemClipboard()) {
    StandIn() = std::string(text);
    return true;
  }
  return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

std::string GetText() {
  if (!SystemClipboard()) return StandIn();
  char* text = SDL_GetClipboardText();
  if (!text) return {};
  std::string out(text);
  SDL_free(text);
  return out;
}
}  // namespace Clipboard
