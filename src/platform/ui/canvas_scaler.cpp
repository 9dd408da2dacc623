/*
 * Derives the shrink factor from the safe area: the smaller of the width and height ratios wins,
 * and the result never exceeds 1.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>

#include "platform/render/render_system.h"
#include "platform/render/screen.h"

REGISTER_COMPONENT(CanvasScaler);

float CanvasScaler::ScaleOf(const GameObject* canvasObject) {
  const CanvasScaler* s = canvasObject ? canvasObject->GetComponent<CanvasScaler>() : nullptr;
  if (!s || !s->enabled()) return 1;
  const Screen::SafeRect safe = Screen::safeArea();
  float scale = 1;
  // A minWidth of 1280 on a safe width of 960 gives 0.75.
  if (s->minWidth > safe.width && safe.width > 0) scale = safe.width / s->minWidth;
  if (s->minHeight > safe.height && safe.height > 0)
    scale = std::min(scale, safe.height / s->minHeight);
  return scale;
}

void CanvasScaler::Bind(Binder<CanvasScaler>& b) {
  b.Field("minWidth", &CanvasScaler::minWidth);
  b.Field("minHeight", &CanvasScaler::minHeight);
  BindEnabledField(b);
}
