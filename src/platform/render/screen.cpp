/*
 * Reports the screen size from the window's device if there is one, else from a per-engine virtual
 * size, else from the reference constants when no engine is current. Both conversions recompute
 * scale and bars from that size on each call, so they follow a resize and undo each other.
 */
#include "platform/render/screen.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render_system.h"

namespace {
// The virtual screen of a headless run and the last resolution asked for; per engine, so every
// test starts from the reference size.
class ScreenState final : public EngineSystem {
 public:
  int width = kReferenceWidth;
  int height = kReferenceHeight;
  bool fullscreen = false;
};

ScreenState* State() {
  Engine* engine = Engine::Current();
  return engine ? &engine->GetSystem<ScreenState>() : nullptr;
}

RenderDevice* WindowDevice() {
  Engine* engine = Engine::Current();
  if (!engine) return nullptr;
  RenderSystem* render = engine->FindSystem<RenderSystem>();
  RenderDevice* device = render ? render->device() : nullptr;
  return device && !device->IsHeadless() ? device : nullptr;
}

struct Size {
  float w;
  float h;
};

Size Output() {
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}
}  // namespace

namespace Screen {
int width() {
  if (RenderDevice* device = WindowDevice()) return device->OutputWidth();
  ScreenState* s = State();
  return s ? s->width : kReferenceWidth;
}

int height() {
  if (RenderDevice* device = WindowDevice()) return device->OutputHeight();
  ScreenState* s = State();
  return s ? s->height : kReferenceHeight;
}

bool fullScreen() {
  ScreenState* s = State();
  return s && s->fullscreen;
}

void SetResolution(int w, int h, bool fullscreen) {
  if (w < 1 || h < 1) {
    Debug::LogWarning("SCREEN: ignoring the resolution " + std::to_string(w) + "x" +
                      std::to_string(h));
    return;
  }
  ScreenState* s = State();
  if (!s) return;
  // Stored in a window too, although width and height then read the device instead.
  s->width = w;
  s->height = h;
  s->fullscreen = fullscreen;
  if (RenderDevice* device = WindowDevice()) {
    if (SDL_Window* window = SDL_RenderGetWindow(device->NativeRenderer())) {
      int cw = 0;
      int ch = 0;
      SDL_GetWindowSize(window, &cw, &ch);
      // SDL window sizes are in window coordinates, which can differ from output pixels on
      // high-density displays.
      if (cw != w || ch != h) SDL_SetWindowSize(window, w, h);
    }
  }
}

float referenceScale() {
  const Size out = Output();
  // The smaller ratio lets the whole view fit: 1920 x 1200 gives min(1.5, 1.67) = 1.5.
  return std::min(out.w / kReferenceWidth, out.h / kReferenceHeight);
}

Vector2 ReferenceToScreen(Vector2 reference) {
  const Size out = Output();
  const float s = referenceScale();
  const float left = (out.w - kReferenceWidth * s) * 0.5f;
  const float bottom = (out.h - kReferenceHeight * s) * 0.5f;
  // At 1920 x 1200 the bars are 60 pixels high, so reference (0, 0) maps to (0, 60 + 720 * 1.5) =
  // (0, 1140).
  return {left + reference.x * s, bottom + (kReferenceHeight - reference.y) * s};
}

Vector2 ScreenToReference(Vector2 screen) {
  const Size out = Output();
  const float s = referenceScale();
  // An output with a zero side has no scale to divide by.
  if (s <= 0) return {};
  const float left = (out.w - kReferenceWidth * s) * 0.5f;
  const float bottom = (out.h - kReferenceHeight * s) * 0.5f;
  return {(screen.x - left) / s, kReferenceHeight - (screen.y - bottom) / s};
}
}  // namespace Screen
