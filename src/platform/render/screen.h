#pragma once
// The screen the game is shown on: its size in real output pixels, the resolution the game asks
// for, and the map between screen pixels and the reference view.
//
// In a window the screen is the window's drawable area. Headless runs have no output: their
// screen is a virtual one, 1280 x 720 until SetResolution changes it (a headless render device
// always draws the reference view at its own size, whatever the virtual screen is).
//
// The reference view is 720 reference pixels high and as wide as the screen's shape makes it
// (referenceWidth(): 1280 on a 16:9 screen, 1600 on 20:9), so a wider phone shows more of the
// world and moves the corner-anchored interface out to its corners instead of drawing bars.
// Between 4:3 and 21:9 the view fills the screen; outside that range (a portrait screen, a
// 32:9 monitor) the view stops at the nearer of the two and the rest is bars. Screen pixels have
// their origin at the bottom left, y up; reference pixels at the top left, y down.
//
// Safe area: the part of the screen no notch, rounded corner, system bar or banner covers. The
// insets are given in real output pixels, as a phone reports them (zero on a desktop; tests
// and `--safe-area` set them); a banner adds its strip while it shows. Anchored interface keeps
// inside safeArea(); backdrops and dims that stretch over the whole canvas still cover it all.

#include "platform/core/math.h"

/// Distances from each edge of the screen, real output pixels.
struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool operator==(const Insets&) const = default;
};

namespace Screen {
/// The narrowest and widest views, reference pixels (4:3 and 21:9 at 720 high).
inline constexpr int kMinReferenceWidth = 960;
inline constexpr int kMaxReferenceWidth = 1680;
/// The reference width for a screen of `width` x `height` pixels: 720 x width / height, rounded
/// and held between kMinReferenceWidth and kMaxReferenceWidth.
int ReferenceWidthFor(int width, int height);
/// The width of the reference view on the current screen (its height is always 720).
int referenceWidth();
/// True when the screen is taller than wide: the game, which plays in landscape, asks to be
/// turned instead of drawing its view as a thin strip.
bool isPortrait();

/// The device's own insets (notch, rounded corners, system bars), real output pixels. Negative
/// values count as 0.
void SetSafeAreaInsets(Insets insets);
Insets safeAreaInsets();
/// A banner's strip along the top (`top` true) or bottom edge, reference pixels high; 0 when no
/// banner shows. It is added to the device's inset on that edge.
void SetBannerStrip(bool top, float referenceHeight);
void ClearBannerStrip();
/// The safe part of the reference view: the view minus the insets and the banner strip,
/// reference pixels, origin top left.
struct SafeRect {
  float x, y, width, height;
};
SafeRect safeArea();

/// Real output pixels.
int width();
int height();
bool fullScreen();
/// Asks for a `width` x `height` screen. In a window this resizes the window; `fullscreen` is
/// remembered but a desktop window stays a window (on a desktop the player's own display is not
/// the phone's screen). Headless it sets the virtual screen. Sizes below 1 are ignored.
void SetResolution(int width, int height, bool fullscreen);

/// Real output pixels per reference pixel.
float referenceScale();
/// Reference pixels (top left origin) -> screen pixels (bottom left origin), and back. Points in
/// the bars lie outside 0..referenceWidth() x 0..720 in reference pixels.
Vector2 ReferenceToScreen(Vector2 reference);
Vector2 ScreenToReference(Vector2 screen);
}  // namespace Screen
