#pragma once
// Immediate-mode labels: text asked for during a frame and drawn over every canvas in that
// frame's Screen pass, then forgotten (ask again each frame to keep it on screen).
//
//   GUI::Label({10, 10, 1280, 14}, "16.7 ms (60 fps)", {.fontSize = 14, .textColor = yellow});
//
// Rectangles are reference pixels (1280 x 720, origin top left, y down). Call from Update,
// LateUpdate, coroutines or delayed calls: anything before the frame is drawn. Main thread only.

#include <string>

#include "platform/ui/ui_canvas.h"

struct GUIStyle {
  int fontSize = 14;
  Color textColor = Color::white();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool wordWrap = false;
  /// Outline thickness, reference pixels (0: none).
  float outline = 0;
  Color outlineColor = Color::black();
};

namespace GUI {
/// Draws `text` in `position` this frame, on top of all canvases, in the order of the calls. The
/// text is placed in the rectangle by the style's alignment but not clipped to it.
void Label(Rect position, std::string text, const GUIStyle& style = {});
/// Labels asked for in the current frame so far.
int PendingLabels();
}  // namespace GUI
