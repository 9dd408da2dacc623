/*
 * Reports the screen's size and converts between its pixels and the reference view. Size queries
 * ask the window's render device first, then the per-engine state, and fall back to the reference
 * size when no engine is current; setters then do nothing. Scale, bars, safe area and both point
 * conversions are worked out afresh from that size on each call, so a resized window needs no
 * notification here.
 */
#include "platform/render/screen.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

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
  // Output pixels of the current screen, unlike bannerHeight, which is in reference pixels.
  Insets insets;
  bool bannerTop = false;
  float bannerHeight = 0;
};

ScreenState* State() {
  Engine* engine = Engine::Current();
  return engine ? &engine->GetSystem<ScreenState>() : nullptr;
}

// Null for a headless device too, which is what sends width() and height() to the stored size.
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

// Floats, so that the ratios built from it are not cut to whole numbers.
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

// The flag last passed to SetResolution, not the window's actual mode.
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
  // With a window, width() and height() keep reading the device, so the stored size does not show;
  // insets are left unscaled.
  if (RenderDevice* device = WindowDevice()) {
    s->width = w;
    s->height = h;
    s->fullscreen = fullscreen;
    if (SDL_Window* window = SDL_RenderGetWindow(device->NativeRenderer())) {
      int cw = 0;
      int ch = 0;
      // A 1600x900 window asked for 1280x720 stays as it is, since both shapes give 1280. A zero
      // height would also give 1280, hence the separate test for it.
      SDL_GetWindowSize(window, &cw, &ch);
      // A resolution of the window's own shape (the start-up rule asks for 720 high at the
      // screen's aspect) is what the reference view already draws at: the window keeps the
      // size the player gave it.
      if (ReferenceWidthFor(cw, ch) != ReferenceWidthFor(w, h) || ch <= 0)
        SDL_SetWindowSize(window, w, h);
    }
    return;
  }
  // On a phone a new resolution rescales the reported safe area with the screen.
  if (s->width > 0 && s->height > 0) {
    // Needs the old size, so it runs before the new one is stored: going from 1280 to 2560 wide
    // turns a left inset of 40 into 80.
    const float sx = static_cast<float>(w) / s->width;
    const float sy = static_cast<float>(h) / s->height;
    s->insets = {s->insets.left * sx, s->insets.top * sy, s->insets.right * sx,
                 s->insets.bottom * sy};
  }
  s->width = w;
  s->height = h;
  s->fullscreen = fullscreen;
}

int ReferenceWidthFor(int w, int h) {
  if (w <= 0 || h <= 0) return kReferenceWidth;
  // 2400x1080 gives 1600; 1080x2400 gives 324, which is raised to 960.
  const long wide = std::lround(static_cast<double>(w) / h * kReferenceHeight);
  return static_cast<int>(std::clamp<long>(wide, kMinReferenceWidth, kMaxReferenceWidth));
}

int referenceWidth() {
  return ReferenceWidthFor(width(), height());
}

bool isPortrait() {
  return height() > width();
}

void SetSafeAreaInsets(Insets insets) {
  ScreenState* s = State();
  if (!s) return;
  s->insets = {std::max(insets.left, 0.0f), std::max(insets.top, 0.0f),
               std::max(insets.right, 0.0f), std::max(insets.bottom, 0.0f)};
}

Insets safeAreaInsets() {
  ScreenState* s = State();
  return s ? s->insets : Insets{};
}

void SetBannerStrip(bool top, float referenceHeight) {
  ScreenState* s = State();
  if (!s) return;
  // There is a single strip: a call for the other edge moves it.
  s->bannerTop = top;
  s->bannerHeight = std::max(referenceHeight, 0.0f);
}

void ClearBannerStrip() {
  SetBannerStrip(false, 0);
}

SafeRect safeArea() {
  const float w = static_cast<float>(referenceWidth());
  const float h = static_cast<float>(kReferenceHeight);
  ScreenState* st = State();
  if (!st) return {0, 0, w, h};
  const float scale = referenceScale();
  const Size out = Output();
  // The insets are measured from the screen's edges; the view may sit inside bars, which
  // already keep it clear of that much.
  const float barX = (out.w - w * scale) * 0.5f;
  // On 1080x2400 the scale is 1.125 and the view 810 pixels high, so each bar is 795 and a top
  // inset of 100 costs the view nothing.
  const float barY = (out.h - h * scale) * 0.5f;
  auto inView = [&](float inset, float bar) {
    return scale > 0 ? std::max(inset - bar, 0.0f) / scale : 0.0f;
  };
  float left = inView(st->insets.left, barX);
  float right = inView(st->insets.right, barX);
  float top = inView(st->insets.top, barY);
  // The banner is already in reference pixels, so it is added after this conversion, without
  // scaling or bar allowance.
  float bottom = inView(st->insets.bottom, barY);
  (st->bannerTop ? top : bottom) += st->bannerHeight;
  const float sw = std::max(w - left - right, 0.0f);
  const float sh = std::max(h - top - bottom, 0.0f);
  return {left, top, sw, sh};
}

float referenceScale() {
  const Size out = Output();
  // The smaller ratio makes the whole view fit: 3840x1080 has a 1680 view, and min(2.29, 1.5)
  // leaves 660 pixels of bar on each side.
  return std::min(out.w / referenceWidth(), out.h / kReferenceHeight);
}

Vector2 ReferenceToScreen(Vector2 reference) {
  const Size out = Output();
  const float s = referenceScale();
  const float left = (out.w - referenceWidth() * s) * 0.5f;
  const float bottom = (out.h - kReferenceHeight * s) * 0.5f;
  // Subtracting from the height flips y: on 3840x1080, reference (0, 0) lands at (660, 1080).
  return {left + reference.x * s, bottom + (kReferenceHeight - reference.y) * s};
}

// Exact inverse of ReferenceToScreen: a change to the bars or the flip must be made in both.
Vector2 ScreenToReference(Vector2 screen) {
  const Size out = Output();
  const float s = referenceScale();
  if (s <= 0) return {};
  const float left = (out.w - referenceWidth() * s) * 0.5f;
  const float bottom = (out.h - kReferenceHeight * s) * 0.5f;
  return {(screen.x - left) / s, kReferenceHeight - (screen.y - bottom) / s};
}
}  // namespace Screen
