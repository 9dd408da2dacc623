#include "play/fan_look.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/physics/collider2d.h"

REGISTER_COMPONENT(Spinner);
REGISTER_COMPONENT(AirStream);

void Spinner::Bind(Binder<Spinner>& b) {
  b.Field("degreesPerSecond", &Spinner::degreesPerSecond);
}

void Spinner::Update() {
  const float z = std::fmod(transform()->localEulerZ() + degreesPerSecond * Time::deltaTime(), 360);
  transform()->SetLocalEulerZ(z);
}

void AirStream::Bind(Binder<AirStream>& b) {
  b.Inherit<Drawable>();
  b.Field("lanes", &AirStream::lanes);
  b.Field("riseSpeed", &AirStream::riseSpeed);
  b.Field("streakLength", &AirStream::streakLength);
  b.Field("streakWidth", &AirStream::streakWidth);
  b.Field("color", &AirStream::color);
  b.Field("bandColor", &AirStream::bandColor);
}

namespace {
// An axis-aligned world rectangle, mapped to the screen.
void AppendRect(TriangleBatch& out, const Affine2& toScreen, float x0, float y0, float x1, float y1,
                Rgba color) {
  if (color.a == 0 || x1 <= x0 || y1 <= y0) return;
  const int base = static_cast<int>(out.vertices.size());
  for (Float2 p : {Float2{x0, y0}, Float2{x1, y0}, Float2{x1, y1}, Float2{x0, y1}})
    out.vertices.push_back({toScreen.Apply(p), color, {}});
  for (int i : {0, 1, 2, 0, 2, 3})
    out.indices.push_back(base + i);
}
}  // namespace

void AirStream::Draw(RenderContext& ctx) {
  const BoxCollider2D* box = GetComponent<BoxCollider2D>();
  if (!box || !box->isTrigger() || lanes < 1) return;
  // The draft goes world up whatever the fan's turn, so draw in world axes over the box's
  // world bounds.
  const Bounds b = box->bounds();
  const float x0 = b.min().x, x1 = b.max().x, y0 = b.min().y, y1 = b.max().y;
  const float height = y1 - y0;
  if (height <= 0 || x1 <= x0) return;
  AppendRect(ctx.Triangles(), ctx.worldToScreen, x0, y0, x1, y1, ToRgba(bandColor));

  const float lane = (x1 - x0) / static_cast<float>(lanes);
  const float travel = height + streakLength;
  // About one streak in each 1.6 units of height per lane.
  const int perLane = std::max(1, static_cast<int>(std::lround(height / 1.6f)));
  for (int i = 0; i < lanes; ++i) {
    const float cx = x0 + lane * (static_cast<float>(i) + 0.5f);
    for (int k = 0; k < perLane; ++k) {
      // Lanes start out of step so the streaks do not rise in a row.
      const float phase = 0.37f * static_cast<float>(i) * travel +
                          travel * static_cast<float>(k) / static_cast<float>(perLane);
      const float head = y0 + std::fmod(Time::time() * riseSpeed + phase, travel);
      const float top = std::min(head, y1), bottom = std::max(head - streakLength, y0);
      if (top <= bottom) continue;
      // Fades in over the lower fifth of the box and out over the upper fifth.
      const float mid = (top + bottom) / 2;
      const float edge = std::min(mid - y0, y1 - mid) / (0.2f * height);
      Color c = color;
      c.a *= std::clamp(edge, 0.0f, 1.0f);
      AppendRect(ctx.Triangles(), ctx.worldToScreen, cx - streakWidth / 2, bottom,
                 cx + streakWidth / 2, top, ToRgba(c));
    }
  }
}
