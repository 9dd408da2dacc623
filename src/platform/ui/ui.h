#pragma once
// The user-interface toolkit in one include: canvases and anchored rectangles (ui_canvas.h),
// images and text (ui_graphics.h), pointer events (event_system.h), buttons, toggles and scroll
// views (ui_widgets.h) and immediate-mode labels (gui.h). Everything is in screen space:
// reference pixels of the 1280 x 720 virtual screen, origin top left, y down.

#include "platform/ui/event_system.h"
#include "platform/ui/gui.h"
#include "platform/ui/ui_canvas.h"
#include "platform/ui/ui_graphics.h"
#include "platform/ui/ui_widgets.h"
