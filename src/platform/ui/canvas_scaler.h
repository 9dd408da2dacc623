#pragma once
// Keeps a root canvas's layout whole on narrow screens. (Include platform/ui.h for the toolkit.)
//
// On a root Canvas's object: when the screen's reference view is narrower than `minWidth`
// (a 4:3 tablet is 960 wide), the canvas is laid out `minWidth` wide, and as much taller as keeps
// the screen's shape, and drawn shrunk to fit the screen. A layout made for 16:9 (a row of shop
// cards) then shows whole on a tablet, a little smaller, instead of running off its sides. On
// wider screens it does nothing. `minHeight` does the same when the safe area is less high than
// that (a banner along the bottom takes its strip): the layout shrinks to fit above the banner.

#include "platform/core/assets.h"
#include "platform/core/scene.h"

class CanvasScaler final : public Component {
 public:
  /// Reference pixels of the safe area's width and height the layout needs; 0 for none.
  float minWidth = 0;
  float minHeight = 0;

  /// The scale the canvas on `canvasObject` is drawn at: 1, or below 1 on a narrow screen.
  static float ScaleOf(const GameObject* canvasObject);

  /// Template fields: "minWidth", "minHeight", "enabled".
  static void Bind(Binder<CanvasScaler>& b);
};
