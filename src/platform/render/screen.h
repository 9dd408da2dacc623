#pragma once
// The screen the game is shown on: its size in real output pixels, the resolution the game asks
// for, and the map between screen pixels and the reference view.
//
// In a window the screen is the window's drawable area. Headless runs have no output: their
// screen is a virtual one, 1280 x 720 until SetResolution changes it (a headless render device
// always draws the reference view at its own size, whatever the virtual screen is).
//
// The 1280 x 720 reference view is scaled to fit the screen and centred; where the shapes differ
// the rest is bars (left and right on a wide screen, top and bottom on a tall one). Screen
// pixels have their origin at the bottom left, y up; reference pixels at the top left, y down.

#include "platform/core/math.h"

namespace Screen {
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
/// the bars lie outside 0..1280 x 0..720 in reference pixels.
Vector2 ReferenceToScreen(Vector2 reference);
Vector2 ScreenToReference(Vector2 screen);
}  // namespace Screen
