#include "level/tutorial_hand.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "play/stroke.h"

REGISTER_COMPONENT(TutorialHand);

namespace {
constexpr float kDeg = 0.017453292f;
constexpr Rgba kInk{61, 44, 58, 255};
constexpr Rgba kSkin{255, 218, 186, 255};
constexpr Rgba kCuff{74, 127, 212, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
// How far the finger turns each way around the thrower's hand, degrees.
constexpr float kUp = 25, kDown = -15;

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Where `t` lies between `a` and `b`, 0..1.
float Between(float t, float a, float b) {
  return std::clamp((t - a) / (b - a), 0.0f, 1.0f);
}

struct Part {
  Float2 a, b;
  float width;  // 0: a disc of radius b.x at a
};

// The hand with its fingertip at the origin, reaching up and to the left (world units).
constexpr Part kHand[] = {
    {{0.0f, -0.05f}, {0.1f, -0.55f}, 0.2f},     // the pointing finger
    {{0.2f, -0.7f}, {0.45f, -0.95f}, 0.42f},    // the palm
    {{0.32f, -0.78f}, {0.3f, 0}, 0},            //
    {{0.3f, -0.5f}, {0.12f, 0}, 0},             // the curled fingers
    {{0.45f, -0.56f}, {0.115f, 0}, 0},          //
    {{0.57f, -0.66f}, {0.105f, 0}, 0},          //
    {{0.12f, -0.82f}, {-0.08f, -0.62f}, 0.17f}  // the thumb
};
}  // namespace

void TutorialHand::Bind(Binder<TutorialHand>& b) {
  b.Inherit<Drawable>();
}

void TutorialHand::Start() {
  m_since = Time::realtimeSinceStartupAsDouble();
}

TutorialHand::Pose TutorialHand::PoseAt(float seconds) const {
  const float t = std::fmod(std::max(0.0f, seconds), kCycle);
  // Appear, press, turn up, turn down past the start, let go, fade, rest.
  float turn = 0;
  if (t >= 0.6f) turn = kUp * Smooth(Between(t, 0.6f, 1.6f));
  if (t >= 1.6f) turn = kUp + (kDown - kUp) * Smooth(Between(t, 1.6f, 2.6f));
  Pose p;
  const float theta = (static_cast<float>(baseAim) + turn) * kDeg;
  p.finger = {pivot.x + kRadius * std::cos(theta), pivot.y + kRadius * std::sin(theta)};
  p.down = t >= 0.5f && t < 2.7f;
  p.press = t < 2.6f ? Between(t, 0.4f, 0.6f) : 1 - Between(t, 2.6f, 2.8f);
  p.alpha = t < 2.8f ? Between(t, 0, 0.4f) : 1 - Between(t, 2.8f, 3.3f);
  // The aim turns by as many degrees as the finger turns around the hand.
  p.aim = static_cast<float>(baseAim) + turn;
  return p;
}

void TutorialHand::Draw(RenderContext& ctx) {
  const Pose p = PoseAt(static_cast<float>(Time::realtimeSinceStartupAsDouble() - m_since));
  if (p.alpha <= 0) return;
  TriangleBatch& out = ctx.Triangles();
  const Affine2& m = ctx.worldToScreen;
  const float a = p.alpha;

  // The circle the finger moves on, around the thrower's hand.
  for (float d = kDown - 10; d <= kUp + 10; d += 5) {
    const float th = (static_cast<float>(baseAim) + d) * kDeg;
    AppendDisc(out, m, {pivot.x + kRadius * std::cos(th), pivot.y + kRadius * std::sin(th)}, 0.05f,
               Faded(kWhite, a * 0.6f));
  }
  AppendSegment(out, m, pivot, p.finger, 0.03f, Faded(kWhite, a * 0.35f));

  // The ghost of the aim arrow, turning with the finger while it is down.
  if (p.down || p.press > 0) {
    const float th = p.aim * kDeg, len = 1.5f;
    const Float2 dir{std::cos(th), std::sin(th)};
    const Float2 tip{pivot.x + dir.x * len, pivot.y + dir.y * len};
    const Float2 n{-dir.y, dir.x};
    const Float2 l{tip.x - dir.x * 0.35f + n.x * 0.25f, tip.y - dir.y * 0.35f + n.y * 0.25f};
    const Float2 r{tip.x - dir.x * 0.35f - n.x * 0.25f, tip.y - dir.y * 0.35f - n.y * 0.25f};
    const float ga = a * std::max(p.press, 0.0f) * 0.9f;
    for (const auto& [width, color] : {std::pair{0.16f, kInk}, std::pair{0.09f, kWhite}}) {
      AppendPolyline(out, m, {pivot, tip}, width, Faded(color, ga));
      AppendPolyline(out, m, {l, tip, r}, width, Faded(color, ga));
    }
  }

  // A ripple where the finger goes down and where it lets go.
  const float t =
      std::fmod(static_cast<float>(Time::realtimeSinceStartupAsDouble() - m_since), kCycle);
  for (float at : {0.5f, 2.7f}) {
    if (t >= at && t < at + 0.4f) {
      const float f = (t - at) / 0.4f;
      AppendRing(out, m, p.finger, 0.12f + 0.4f * f, 0.05f, Faded(kWhite, a * (1 - f)));
    }
  }

  // The hand itself, a little smaller while it presses. It grows in and shrinks away rather
  // than fading: its parts overlap, and see-through they would show their seams.
  const float s = (1.1f - 0.1f * p.press) * (0.4f + 0.6f * a);
  // For a thrower facing left the hand reaches in from the other side, mirrored, so it never
  // covers the thrower.
  const float side = std::cos(static_cast<float>(baseAim) * kDeg) < 0 ? -1.0f : 1.0f;
  auto place = [&](Float2 q) { return Float2{p.finger.x + q.x * s * side, p.finger.y + q.y * s}; };
  auto drawPart = [&](const Part& part, float grow, Rgba color) {
    if (part.width == 0)
      AppendDisc(out, m, place(part.a), (part.b.x + grow) * s, color);
    else
      AppendPolyline(out, m, {place(part.a), place(part.b)}, (part.width + 2 * grow) * s, color);
  };
  const Part cuff{{0.5f, -1.1f}, {0.72f, -1.4f}, 0.46f};
  drawPart(cuff, 0.05f, kInk);
  drawPart(cuff, 0, kCuff);
  for (const Part& part : kHand)
    drawPart(part, 0.05f, kInk);
  for (const Part& part : kHand)
    drawPart(part, 0, kSkin);
}
