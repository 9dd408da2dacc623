/*
 * Builds plain shapes as coloured triangles appended to a batch, leaving what it already holds in
 * place. The geometry is worked out in world units, and each finished vertex goes through the
 * screen transform. Segments and rings are made of quads, discs are triangle fans, and a polyline
 * combines segments with discs. A fully transparent colour adds nothing.
 */
#include "play/stroke.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;

// Enough sides for a smooth circle of this size at the reference view (60 px per unit).
int SidesFor(float radius) {
  // A radius of 0.5 gives 30 sides; 0.1 is raised to 10 and 1 is capped at 48.
  return std::clamp(static_cast<int>(radius * 60.0f), 10, 48);
}

void Quad(TriangleBatch& out, const Affine2& m, Float2 p0, Float2 p1, Float2 p2, Float2 p3,
          Rgba color) {
  // Indices count from the start of the whole batch, so the base must be read before the new
  // vertices go in.
  const int base = static_cast<int>(out.vertices.size());
  for (Float2 p : {p0, p1, p2, p3})
    out.vertices.push_back({m.Apply(p), color, {}});
  // Two triangles share the diagonal p0 to p2, so callers must pass the corners in order around
  // the shape.
  for (int i : {0, 1, 2, 0, 2, 3})
    out.indices.push_back(base + i);
}
}  // namespace

Rgba Faded(Rgba color, float alpha) {
  // Scales the colour's existing alpha: 200 faded by 0.5 becomes 100.
  const float a = std::clamp(alpha, 0.0f, 1.0f) * static_cast<float>(color.a);
  color.a = static_cast<uint8_t>(std::lround(a));
  return color;
}

void AppendSegment(TriangleBatch& out, const Affine2& toScreen, Float2 a, Float2 b, float width,
                   Rgba color) {
  if (color.a == 0 || width <= 0) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Equal end points have no direction, and the division below would be by zero.
  if (len <= 0) return;
  // The normal scaled to half the width: a segment along x that is 0.2 wide gets (0, 0.1).
  const Float2 n{-dy / len * width * 0.5f, dx / len * width * 0.5f};
  Quad(out, toScreen, a + n, b + n, b - n, a - n, color);
}

void AppendDisc(TriangleBatch& out, const Affine2& toScreen, Float2 centre, float radius,
                Rgba color) {
  if (color.a == 0 || radius <= 0) return;
  const int sides = SidesFor(radius);
  const int base = static_cast<int>(out.vertices.size());
  out.vertices.push_back({toScreen.Apply(centre), color, {}});
  for (int i = 0; i < sides; ++i) {
    const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const Float2 p{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)};
    out.vertices.push_back({toScreen.Apply(p), color, {}});
  }
  for (int i = 0; i < sides; ++i) {
    out.indices.push_back(base);
    out.indices.push_back(base + 1 + i);
    // The modulo closes the fan: with 10 sides, the last triangle joins rim vertex 9 back to rim
    // vertex 0.
    out.indices.push_back(base + 1 + (i + 1) % sides);
  }
}

void AppendRing(TriangleBatch& out, const Affine2& toScreen, Float2 centre, float radius,
                float width, Rgba color) {
  if (color.a == 0 || radius <= 0 || width <= 0) return;
  // A line wider than the ring's diameter would turn the inner radius negative. Radius 0.1 with
  // width 0.4 gives 0 and 0.3, a filled disc.
  const float r0 = std::max(0.0f, radius - width * 0.5f), r1 = radius + width * 0.5f;
  const int sides = SidesFor(r1);
  for (int i = 0; i < sides; ++i) {
    const float t0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
    const float t1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    const Float2 u0{std::cos(t0), std::sin(t0)}, u1{std::cos(t1), std::sin(t1)};
    Quad(out, toScreen, {centre.x + u0.x * r0, centre.y + u0.y * r0},
         {centre.x + u0.x * r1, centre.y + u0.y * r1}, {centre.x + u1.x * r1, centre.y + u1.y * r1},
         {centre.x + u1.x * r0, centre.y + u1.y * r0}, color);
  }
}

void AppendPolyline(TriangleBatch& out, const Affine2& toScreen, const std::vector<Float2>& points,
                    float width, Rgba color) {
  if (points.empty() || color.a == 0) return;
  // Joints are discs of the line's width: overlapping pieces of one colour look like one line.
  for (size_t i = 0; i + 1 < points.size(); ++i)
    AppendSegment(out, toScreen, points[i], points[i + 1], width, color);
  for (Float2 p : points)
    AppendDisc(out, toScreen, p, width * 0.5f, color);
}
