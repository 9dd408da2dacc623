#include "platform/render/tessellate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Beyond this a miter join is cut short: a spike on a sharp corner reads worse than a slightly
// thin corner.
constexpr float kMiterLimit = 3.0f;

float Dot(Float2 a, Float2 b) {
  return a.x * b.x + a.y * b.y;
}
float Length(Float2 v) {
  return std::sqrt(Dot(v, v));
}
Float2 Normalised(Float2 v) {
  const float len = Length(v);
  return len > 0.0f ? v * (1.0f / len) : Float2{};
}
// The unit normal on the left of the direction a -> b (y up).
Float2 LeftNormal(Float2 a, Float2 b) {
  const Float2 d = Normalised(b - a);
  return {-d.y, d.x};
}

// Unit miter direction at a joint between two segments with left normals n0 and n1, and how far
// along it an offset of 1 has to go to stay 1 away from both segments.
void Miter(Float2 n0, Float2 n1, Float2& direction, float& length) {
  const Float2 sum = n0 + n1;
  const float len = Length(sum);
  if (len < 1e-4f) {  // the line doubles back on itself
    direction = n1;
    length = 1.0f;
    return;
  }
  direction = sum * (1.0f / len);
  length = std::min(1.0f / std::max(Dot(direction, n1), 1e-4f), kMiterLimit);
}

// Points with consecutive repeats (and a closing repeat of the first) removed.
std::vector<Float2> Distinct(std::span<const Float2> points, bool closed) {
  std::vector<Float2> out;
  out.reserve(points.size());
  for (Float2 p : points) {
    if (out.empty() || Length(p - out.back()) > 1e-6f) out.push_back(p);
  }
  if (closed && out.size() > 1 && Length(out.front() - out.back()) <= 1e-6f) out.pop_back();
  return out;
}

double Cross(Float2 o, Float2 a, Float2 b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}
}  // namespace

Rgba Paint::At(Float2 p) const {
  if (!gradient) return from;
  const Float2 axis = end - start;
  const float len2 = Dot(axis, axis);
  if (len2 <= 0.0f) return from;
  return Lerp(from, to, Dot(p - start, axis) / len2);
}

float SignedArea2(std::span<const Float2> polygon) {
  double sum = 0.0;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const Float2 a = polygon[i];
    const Float2 b = polygon[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum);
}

bool Triangulate(std::span<const Float2> polygon, std::vector<int>& indices) {
  // Work on indices into the caller's points, skipping repeated neighbours.
  std::vector<int> ring;
  ring.reserve(polygon.size());
  for (int i = 0; i < static_cast<int>(polygon.size()); ++i) {
    if (ring.empty() || Length(polygon[i] - polygon[ring.back()]) > 1e-6f) ring.push_back(i);
  }
  while (ring.size() > 1 && Length(polygon[ring.front()] - polygon[ring.back()]) <= 1e-6f) {
    ring.pop_back();
  }
  if (ring.size() < 3) return false;

  double area = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const Float2 a = polygon[ring[i]];
    const Float2 b = polygon[ring[(i + 1) % ring.size()]];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (std::abs(area) < 1e-12) return false;
  if (area < 0.0) std::reverse(ring.begin(), ring.end());

  const size_t first = indices.size();
  auto inside = [&](Float2 p, Float2 a, Float2 b, Float2 c) {
    constexpr double kEps = -1e-12;
    return Cross(a, b, p) >= kEps && Cross(b, c, p) >= kEps && Cross(c, a, p) >= kEps;
  };
  // What each corner of the ring is: convex or not, the box of its triangle, and a vertex that
  // lies inside it (kEar when none does: the corner is an ear). Clipping a corner changes only
  // its two neighbours' triangles; every other corner keeps its triangle and loses one
  // candidate, so only those blocked by the clipped vertex need another look. In a simple
  // polygon a triangle with any vertex inside has a reflex (or flat) one inside too, so only
  // those are tried; a corner never turns from convex to reflex as ears are clipped.
  constexpr int kEar = -1;
  struct Corner {
    bool convex = false;
    double box = 0.0;
    int blocker = kEar;
  };
  std::vector<Corner> corners(ring.size());
  auto evaluate = [&](size_t k) {
    const size_t m = ring.size();
    const int ia = ring[(k + m - 1) % m];
    const int ib = ring[k];
    const int ic = ring[(k + 1) % m];
    const Float2 a = polygon[ia];
    const Float2 b = polygon[ib];
    const Float2 c = polygon[ic];
    Corner& corner = corners[k];
    corner.convex = Cross(a, b, c) > 1e-12;  // reflex or flat: not an ear
    corner.blocker = kEar;
    if (!corner.convex) return;
    corner.box = (static_cast<double>(std::max({a.x, b.x, c.x})) - std::min({a.x, b.x, c.x})) *
                 (static_cast<double>(std::max({a.y, b.y, c.y})) - std::min({a.y, b.y, c.y}));
    for (size_t j = 0; j < m; ++j) {
      if (corners[j].convex) continue;
      const int ij = ring[j];
      if (ij == ia || ij == ib || ij == ic) continue;
      const Float2 p = polygon[ij];
      // A vertex sitting exactly on a corner (a pinch point) does not block the ear.
      if (p == a || p == b || p == c) continue;
      if (inside(p, a, b, c)) {
        corner.blocker = ij;
        return;
      }
    }
  };
  for (size_t k = 0; k < ring.size(); ++k) {
    const size_t m = ring.size();
    corners[k].convex =
        Cross(polygon[ring[(k + m - 1) % m]], polygon[ring[k]], polygon[ring[(k + 1) % m]]) > 1e-12;
  }
  for (size_t k = 0; k < ring.size(); ++k)
    evaluate(k);
  while (ring.size() > 3) {
    const size_t m = ring.size();
    size_t ear = m;
    // Of all ears, clip the one with the smallest bounding box (the first such in the ring).
    // Clipping the first one found fans long slivers across the shape, and rasterisers (SDL's
    // software one especially) pay for every pixel of a triangle's bounding box.
    double bestBox = 0.0;
    for (size_t k = 0; k < m; ++k) {
      const Corner& corner = corners[k];
      if (!corner.convex || corner.blocker != kEar) continue;
      if (ear == m || corner.box < bestBox) {
        ear = k;
        bestBox = corner.box;
      }
    }
    if (ear == m) {
      // Only flat corners or rounding trouble are left: drop the flattest corner so the loop
      // always ends. It adds a triangle only when that corner still has area.
      double flattest = 1e300;
      for (size_t k = 0; k < m; ++k) {
        const double cr = std::abs(
            Cross(polygon[ring[(k + m - 1) % m]], polygon[ring[k]], polygon[ring[(k + 1) % m]]));
        if (cr < flattest) {
          flattest = cr;
          ear = k;
        }
      }
      if (flattest > 1e-12) {
        indices.insert(indices.end(), {ring[(ear + m - 1) % m], ring[ear], ring[(ear + 1) % m]});
      }
    } else {
      indices.insert(indices.end(), {ring[(ear + m - 1) % m], ring[ear], ring[(ear + 1) % m]});
    }
    const int removed = ring[ear];
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ear));
    corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(ear));
    const size_t n = ring.size();
    const size_t prev = (ear + n - 1) % n;
    const size_t next = ear % n;
    for (size_t k = 0; k < n; ++k)
      if (k == prev || k == next || corners[k].blocker == removed) evaluate(k);
  }
  if (std::abs(Cross(polygon[ring[0]], polygon[ring[1]], polygon[ring[2]])) > 1e-12) {
    indices.insert(indices.end(), {ring[0], ring[1], ring[2]});
  }
  return indices.size() > first;
}

std::vector<Float2> EllipsePoints(Float2 centre, Float2 radii, float rotationDegrees,
                                  int segments) {
  segments = std::max(segments, 3);
  const Affine2 place = Affine2::TRS(centre, rotationDegrees, {1.0f, 1.0f});
  std::vector<Float2> points;
  points.reserve(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    points.push_back(place.Apply({radii.x * std::cos(a), radii.y * std::sin(a)}));
  }
  return points;
}

std::vector<Float2> ArcPoints(Float2 centre, Float2 radii, float startDegrees, float endDegrees,
                              int segments) {
  segments = std::max(segments, 1);
  std::vector<Float2> points;
  points.reserve(static_cast<size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const float deg = startDegrees + (endDegrees - startDegrees) * static_cast<float>(i) /
                                         static_cast<float>(segments);
    const float a = deg * kPi / 180.0f;
    points.push_back({centre.x + radii.x * std::cos(a), centre.y + radii.y * std::sin(a)});
  }
  return points;
}

std::vector<Float2> RoundedBoxPoints(Float2 centre, Float2 size, float cornerRadius,
                                     float rotationDegrees, int cornerSegments) {
  const float hw = size.x * 0.5f;
  const float hh = size.y * 0.5f;
  const float r = std::clamp(cornerRadius, 0.0f, std::min(hw, hh));
  const Affine2 place = Affine2::TRS(centre, rotationDegrees, {1.0f, 1.0f});
  std::vector<Float2> points;
  if (r <= 0.0f) {
    for (Float2 p : {Float2{hw, -hh}, Float2{hw, hh}, Float2{-hw, hh}, Float2{-hw, -hh}}) {
      points.push_back(place.Apply(p));
    }
    return points;
  }
  cornerSegments = std::max(cornerSegments, 1);
  const Float2 corners[4] = {
      {hw - r, -hh + r}, {hw - r, hh - r}, {-hw + r, hh - r}, {-hw + r, -hh + r}};
  for (int c = 0; c < 4; ++c) {
    const float startDeg = -90.0f + 90.0f * static_cast<float>(c);
    for (Float2 p : ArcPoints(corners[c], {r, r}, startDeg, startDeg + 90.0f, cornerSegments)) {
      points.push_back(place.Apply(p));
    }
  }
  return points;
}

int SegmentsFor(float radius, float pixelsPerUnit) {
  const float circumference = 2.0f * kPi * std::abs(radius) * pixelsPerUnit;
  // A side every 3.5 pixels looks round at the normal zoom and still passable at twice it
  // (icons in dialogs); small dots need few sides, the fringe rounds them off.
  return std::clamp(static_cast<int>(std::lround(circumference / 3.5f)), 10, 128);
}

int MeshBuilder::AddVertex(Float2 p, Rgba color, Float2 fringe) {
  m_mesh.vertices.push_back({p, color, fringe});
  return static_cast<int>(m_mesh.vertices.size()) - 1;
}

void MeshBuilder::AddFringe(std::span<const int> loop, bool outwardOnRight) {
  const size_t n = loop.size();
  if (!m_antialias || n < 3) return;
  const float side = outwardOnRight ? -1.0f : 1.0f;
  std::vector<int> outer(n);
  for (size_t i = 0; i < n; ++i) {
    const Float2 prev = m_mesh.vertices[loop[(i + n - 1) % n]].position;
    const Float2 here = m_mesh.vertices[loop[i]].position;
    const Float2 next = m_mesh.vertices[loop[(i + 1) % n]].position;
    Float2 dir;
    float len = 1.0f;
    Miter(LeftNormal(prev, here), LeftNormal(here, next), dir, len);
    const Rgba c = m_mesh.vertices[loop[i]].color;
    outer[i] = AddVertex(here, c.WithAlpha(0), dir * (side * len));
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    m_mesh.indices.insert(m_mesh.indices.end(),
                          {loop[i], loop[j], outer[j], loop[i], outer[j], outer[i]});
  }
}

bool MeshBuilder::FillPolygon(std::span<const Float2> polygon, const Paint& paint, bool fringe) {
  const std::vector<Float2> points = Distinct(polygon, true);
  std::vector<int> local;
  if (!Triangulate(points, local)) return false;
  const int base = static_cast<int>(m_mesh.vertices.size());
  std::vector<int> loop;
  loop.reserve(points.size());
  for (Float2 p : points)
    loop.push_back(AddVertex(p, paint.At(p)));
  for (int i : local)
    m_mesh.indices.push_back(base + i);
  if (fringe) AddFringe(loop, SignedArea2(points) > 0.0f);
  return true;
}

void MeshBuilder::FillDisc(Float2 centre, float radius, const Paint& paint) {
  // Only round caps and joins use this: discs a line's width across, which need few sides.
  const int segments = std::clamp(SegmentsFor(radius) / 2, 6, 32);
  FillPolygon(EllipsePoints(centre, {radius, radius}, 0.0f, segments), paint);
}

void MeshBuilder::Stroke(std::span<const Float2> input, bool closed, float width,
                         const Paint& paint, bool round) {
  const std::vector<Float2> points = Distinct(input, closed);
  const size_t n = points.size();
  const float half = width * 0.5f;
  if (n < 2 || half <= 0.0f) {
    if (n == 1 && round) FillDisc(points[0], half, paint);
    return;
  }
  // Four rows along the line: left fringe, left edge, right edge, right fringe.
  std::vector<int> rows[4];
  for (auto& row : rows)
    row.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Float2 here = points[i];
    Float2 n0;
    Float2 n1;
    if (closed) {
      n0 = LeftNormal(points[(i + n - 1) % n], here);
      n1 = LeftNormal(here, points[(i + 1) % n]);
    } else {
      n0 = i > 0 ? LeftNormal(points[i - 1], here) : LeftNormal(here, points[i + 1]);
      n1 = i + 1 < n ? LeftNormal(here, points[i + 1]) : n0;
    }
    Float2 dir;
    float len = 1.0f;
    Miter(n0, n1, dir, len);
    const Float2 left = here + dir * (len * half);
    const Float2 right = here - dir * (len * half);
    const Rgba cl = paint.At(left);
    const Rgba cr = paint.At(right);
    rows[1].push_back(AddVertex(left, cl));
    rows[2].push_back(AddVertex(right, cr));
    if (m_antialias) {
      rows[0].push_back(AddVertex(left, cl.WithAlpha(0), dir * len));
      rows[3].push_back(AddVertex(right, cr.WithAlpha(0), dir * -len));
    }
  }
  const size_t segments = closed ? n : n - 1;
  auto quad = [&](const std::vector<int>& a, const std::vector<int>& b, size_t i) {
    const size_t j = (i + 1) % n;
    m_mesh.indices.insert(m_mesh.indices.end(), {a[i], b[i], b[j], a[i], b[j], a[j]});
  };
  for (size_t i = 0; i < segments; ++i) {
    quad(rows[1], rows[2], i);
    if (m_antialias) {
      quad(rows[0], rows[1], i);
      quad(rows[2], rows[3], i);
    }
  }
  if (round) {
    for (size_t i = 0; i < n; ++i) {
      // Joins only need a disc where the miter was cut short or the line turns; ends always.
      const bool end = !closed && (i == 0 || i + 1 == n);
      if (end) {
        FillDisc(points[i], half, paint);
      } else {
        const Float2 prev = points[(i + n - 1) % n];
        const Float2 next = points[(i + 1) % n];
        if (Dot(Normalised(points[i] - prev), Normalised(next - points[i])) < 0.7f) {
          FillDisc(points[i], half, paint);
        }
      }
    }
  }
}

uint64_t NewMeshId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

Mesh MeshBuilder::Take() {
  Mesh out = std::move(m_mesh);
  m_mesh = {};
  out.id = NewMeshId();
  if (!out.vertices.empty()) {
    out.boundsMin = out.boundsMax = out.vertices.front().position;
    for (const MeshVertex& v : out.vertices) {
      out.boundsMin = {std::min(out.boundsMin.x, v.position.x),
                       std::min(out.boundsMin.y, v.position.y)};
      out.boundsMax = {std::max(out.boundsMax.x, v.position.x),
                       std::max(out.boundsMax.y, v.position.y)};
    }
  }
  return out;
}
