#include "platform/ui/canvas_scaler.h"

#include "platform/render/screen.h"

REGISTER_COMPONENT(CanvasScaler);

float CanvasScaler::ScaleOf(const GameObject* canvasObject) {
  const CanvasScaler* s = canvasObject ? canvasObject->GetComponent<CanvasScaler>() : nullptr;
  if (!s || !s->enabled()) return 1;
  const float width = static_cast<float>(Screen::referenceWidth());
  return s->minWidth > width ? width / s->minWidth : 1;
}

void CanvasScaler::Bind(Binder<CanvasScaler>& b) {
  b.Field("minWidth", &CanvasScaler::minWidth);
  BindEnabledField(b);
}
