#include "play/platform_rail.h"

#include <cmath>

#include "platform/render/sprite_renderer.h"
#include "play/mechanisms.h"
#include "play/stroke.h"

REGISTER_COMPONENT(PlatformRail);

namespace {
constexpr Rgba kInk{43, 54, 64, 255};
constexpr Rgba kSteel{95, 112, 128, 255};
constexpr Rgba kGroove{40, 48, 58, 255};
constexpr Rgba kBolt{200, 210, 220, 255};
}  // namespace

void PlatformRail::Bind(Binder<PlatformRail>& b) {
  b.Inherit<Drawable>();
}

void PlatformRail::Start() {
  const DoorScripts* door = GetComponent<DoorScripts>();
  if (!door || door->type != DoorType::Platform) return;
  // Taken where the platform stands at its first run, as the platform takes its own start.
  const Vector3 p = transform()->position();
  m_from = {p.x, p.y};
  m_to = {door->PosEnd.x, door->PosEnd.y};
  m_started = true;
}

bool PlatformRail::Ends(Float2& from, Float2& to) const {
  if (!m_started) return false;
  from = m_from;
  to = m_to;
  return true;
}

void PlatformRail::Draw(RenderContext& ctx) {
  Float2 a, b;
  if (!Ends(a, b)) return;
  const SpriteRenderer* look = GetComponent<SpriteRenderer>();
  const float alpha = look ? look->color.a : 1;
  if (alpha <= 0) return;
  TriangleBatch& out = ctx.Triangles();
  const Affine2& m = ctx.worldToScreen;
  // A track with a dark groove down its middle, and a stop plate at each end of the run.
  AppendPolyline(out, m, {a, b}, 0.26f, Faded(kInk, alpha));
  AppendPolyline(out, m, {a, b}, 0.18f, Faded(kSteel, alpha));
  AppendPolyline(out, m, {a, b}, 0.05f, Faded(kGroove, alpha));
  for (Float2 end : {a, b}) {
    AppendDisc(out, m, end, 0.2f, Faded(kInk, alpha));
    AppendDisc(out, m, end, 0.15f, Faded(kSteel, alpha));
    AppendDisc(out, m, end, 0.06f, Faded(kBolt, alpha));
  }
}
