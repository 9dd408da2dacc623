#include "play/lever_wire.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/sprite_renderer.h"
#include "play/mechanisms.h"
#include "play/stroke.h"

REGISTER_COMPONENT(LeverWire);

namespace {
// Amber, sky, pink, lime: apart from each other, from the terrain and from the skies.
constexpr Rgba kColors[] = {
    {255, 196, 48, 255}, {80, 200, 255, 255}, {255, 110, 200, 255}, {150, 230, 80, 255}};
constexpr Rgba kInk{61, 44, 58, 255};
constexpr Rgba kSpent{150, 140, 150, 255};
// The wire leaves the lever from the side of its base that faces the target, a little above
// the ground, where the lever's own picture does not cover its socket.
constexpr float kFromLeverX = 0.36f, kFromLeverY = 0.1f;
constexpr float kWidth = 0.07f, kInkWidth = 0.13f, kSocket = 0.11f;
constexpr int kSegments = 24;

Float2 At(Vector3 p) {
  return {p.x, p.y};
}

// A wire hangs: a curve that sags below the straight line by a part of its length.
std::vector<Float2> Sag(Float2 a, Float2 b) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  const float sag = std::min(0.12f * len, 0.9f);
  const Float2 c{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f - sag};
  std::vector<Float2> out;
  out.reserve(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    const float t = static_cast<float>(i) / kSegments, u = 1 - t;
    out.push_back(
        {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
  }
  return out;
}

// The point a fraction `t` of the way along `path`, by length.
Float2 Along(const std::vector<Float2>& path, float t) {
  float total = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i)
    total += std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
  float want = std::clamp(t, 0.0f, 1.0f) * total;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const float piece = std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
    if (want <= piece && piece > 0) {
      const float f = want / piece;
      return {path[i].x + (path[i + 1].x - path[i].x) * f,
              path[i].y + (path[i + 1].y - path[i].y) * f};
    }
    want -= piece;
  }
  return path.back();
}

Rgba Mix(Rgba a, Rgba b, float t) {
  auto ch = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(
        std::lround(static_cast<float>(x) * (1 - t) + static_cast<float>(y) * t));
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
}
}  // namespace

void LeverWire::Bind(Binder<LeverWire>& b) {
  b.Inherit<Drawable>();
}

void LeverWire::Start() {
  // Objects are found in the order they were made, so the first lever of a level is amber.
  const std::vector<LeverWire*> all = FindObjectsOfType<LeverWire>();
  const auto it = std::find(all.begin(), all.end(), this);
  m_index = it == all.end() ? 0 : static_cast<int>(it - all.begin());
}

void LeverWire::Update() {
  const LeverScripts* lever = Lever();
  if (lever && lever->isActivated && m_flippedAt < 0) m_flippedAt = Time::timeAsDouble();
}

LeverScripts* LeverWire::Lever() const {
  return GetComponent<LeverScripts>();
}

Rgba LeverWire::color() const {
  constexpr int n = static_cast<int>(std::size(kColors));
  return kColors[static_cast<size_t>(((m_index % n) + n) % n)];
}

std::vector<GameObject*> LeverWire::Targets() const {
  std::vector<GameObject*> out;
  if (const LeverScripts* lever = Lever()) {
    if (lever->Door) out.push_back(lever->Door->gameObject());
    if (lever->Charge) out.push_back(lever->Charge->gameObject());
  }
  return out;
}

std::vector<Float2> LeverWire::Path(size_t i) const {
  const std::vector<GameObject*> targets = Targets();
  if (i >= targets.size()) return {};
  const Float2 lever = At(transform()->position());
  const Float2 target = At(targets[i]->transform()->position());
  const float side = target.x < lever.x ? -kFromLeverX : kFromLeverX;
  return Sag({lever.x + side, lever.y + kFromLeverY}, target);
}

float LeverWire::SinceFlip() const {
  return m_flippedAt < 0 ? -1 : static_cast<float>(Time::timeAsDouble() - m_flippedAt);
}

float LeverWire::Alpha() const {
  const SpriteRenderer* look = GetComponentInChildren<SpriteRenderer>();
  return look ? look->color.a : 1;
}

void LeverWire::Draw(RenderContext& ctx) {
  const float alpha = Alpha();
  if (alpha <= 0) return;
  TriangleBatch& out = ctx.Triangles();
  const Affine2& m = ctx.worldToScreen;
  const float since = SinceFlip();
  const bool flipped = since >= 0;
  // Once flipped the wire has done its work: it stays, greyed, so the link still reads.
  const Rgba live = color();
  const Rgba wire = Faded(flipped && since > kPulseSeconds ? Mix(live, kSpent, 0.6f) : live, alpha);
  const Rgba ink = Faded(kInk, alpha);
  const std::vector<GameObject*> targets = Targets();
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::vector<Float2> path = Path(i);
    AppendPolyline(out, m, path, kInkWidth, ink);
    AppendPolyline(out, m, path, kWidth, wire);
    for (Float2 end : {path.front(), path.back()}) {
      AppendDisc(out, m, end, kSocket + 0.03f, ink);
      AppendDisc(out, m, end, kSocket, wire);
    }
    if (!flipped) {
      // A spark creeps from the lever to the target, then the wire rests a moment.
      const float phase = std::fmod(Time::time() + 0.7f * static_cast<float>(i), kSparkEvery);
      const float travel = kSparkEvery * 0.6f;
      if (phase < travel) {
        const Float2 p = Along(path, phase / travel);
        AppendDisc(out, m, p, 0.09f, Faded({255, 255, 255, 200}, alpha));
      }
    } else if (since < kPulseSeconds) {
      const Float2 p = Along(path, since / kPulseSeconds);
      AppendDisc(out, m, p, 0.2f, Faded(live, alpha * 0.6f));
      AppendDisc(out, m, p, 0.12f, Faded({255, 255, 255, 255}, alpha));
    } else if (since < kPulseSeconds + kFlashSeconds) {
      // The target flashes: a ring in the lever's colour opens around it and fades.
      const float f = (since - kPulseSeconds) / kFlashSeconds;
      AppendRing(out, m, path.back(), 0.3f + 0.9f * f, 0.12f, Faded(live, alpha * (1 - f)));
      AppendDisc(out, m, path.back(), kSocket * (1.6f - 0.6f * f),
                 Faded({255, 255, 255, 255}, alpha * (1 - f)));
    }
  }
}
