/*
 * Turns a polygon and its style fields into one cached triangle mesh and draws it. Draw asks
 * mesh() for the geometry, which compares the present fields with the snapshot of the last build
 * and calls Build only when they differ. Build appends fill, grass and outline in that order, so
 * later layers cover earlier ones.
 */
#include "platform/render/terrain_piece.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

REGISTER_COMPONENT(TerrainPiece);

namespace {
// Edges whose outward normal points at least this much up carry grass.
constexpr float kGrassNormalY = 0.42f;
}  // namespace

TerrainPiece::Shape TerrainPiece::Current() const {
  // The order must match the member order in Shape: two swapped colours would still compile.
  // vertexColor is left out because Draw applies it, so fading a piece does not rebuild its mesh.
  return {points,          color,    bottomColor, outlineColor, grassColor,
          grassShadeColor, gradient, grass,       outlineWidth, grassDepth};
}

const Mesh& TerrainPiece::mesh() {
  Shape now = Current();
  if (!m_built || !(now == m_builtFrom)) {
    m_builtFrom = std::move(now);
    Build();
    m_built = true;
  }
  return m_mesh;
}

void TerrainPiece::Build() {
  std::vector<Float2> poly;
  for (Vector2 p : points)
    poly.push_back({p.x, p.y});
  MeshBuilder builder;
  // The grass test below relies on counter-clockwise order to tell the outside from the inside.
  if (poly.size() >= 3 && SignedArea2(poly) < 0) std::reverse(poly.begin(), poly.end());
  float top = -1e30f;
  float bottom = 1e30f;
  for (Float2 p : poly) {
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
  }
  const Paint fill =
      gradient ? Paint::Linear(ToRgba(color), {0.0f, top}, ToRgba(bottomColor), {0.0f, bottom})
               : Paint::Solid(ToRgba(color));
  const bool outlined = outlineWidth > 0.0f;
  // With an outline the fill gets no soft fringe, as the stroke covers that edge and brings its
  // own.
  if (!builder.FillPolygon(poly, fill, !outlined)) {
    if (!m_warned)
      Debug::LogWarning("RENDER: terrain '" + gameObject()->name +
                        "' has no area to fill (it needs 3 or more points, not all on a line)");
    // Never reset, so a piece warns once however often its points change.
    m_warned = true;
    m_mesh = builder.Take();
    return;
  }
  if (grass && grassDepth > 0.0f) {
    const size_t n = poly.size();
    const float depth = grassDepth;
    const float radius = depth * 0.7f;
    for (size_t i = 0; i < n; ++i) {
      const Float2 a = poly[i];
      const Float2 b = poly[(i + 1) % n];
      const Float2 d = b - a;
      // The outward normal's y is -d.x / len: a level top edge runs right to left, so d = (-4, 0)
      // gives 1.
      const float len = std::sqrt(d.x * d.x + d.y * d.y);
      // Counter-clockwise: the outside is to the right of each edge.
      if (len <= 1e-4f || -d.x / len < kGrassNormalY) continue;
      const Float2 down{0.0f, -depth};
      // The shade: a slightly deeper band with scallops hanging from it, like tufts.
      const Float2 shadeDown{0.0f, -depth * 1.15f};
      const Float2 shade[] = {a, a + shadeDown, b + shadeDown, b};
      builder.FillPolygon(shade, Paint::Solid(ToRgba(grassShadeColor)), false);
      // With depth 0.3 the radius is 0.21 and the spacing 0.504, so an edge 4 long gets 7 tufts;
      // short edges still get one.
      const int tufts = std::max(1, static_cast<int>(len / (radius * 2.4f)));
      for (int t = 0; t < tufts; ++t) {
        const float u = (t + 0.5f) / tufts;
        const Float2 c = a + d * u + Float2{0.0f, -depth * 1.05f};
        const auto disc = EllipsePoints(c, {radius, radius * 0.8f}, 0.0f, 14);
        builder.FillPolygon(disc, Paint::Solid(ToRgba(grassShadeColor)));
      }
      // Painted after the shade, so only the shade's lower rim and the tufts' bottoms show.
      const Float2 band[] = {a, a + down, b + down, b};
      builder.FillPolygon(band, Paint::Solid(ToRgba(grassColor)), false);
    }
  }
  if (outlined) {
    builder.Stroke(poly, true, outlineWidth, Paint::Solid(ToRgba(outlineColor)), true);
  }
  m_mesh = builder.Take();
}

void TerrainPiece::Draw(RenderContext& ctx) {
  const Mesh& m = mesh();
  ctx.DrawMesh(m, ctx.worldToScreen * LocalToWorld(*transform()), ToRgba(vertexColor));
}

void TerrainPiece::Bind(Binder<TerrainPiece>& b) {
  b.Inherit<Drawable>();
  // A piece with fewer than three points has nothing to fill.
  b.Custom("points", WorldPoints(&TerrainPiece::points, 3));
  b.Field("color", &TerrainPiece::color);
  b.Field("gradient", &TerrainPiece::gradient);
  b.Field("bottomColor", &TerrainPiece::bottomColor);
  b.Field("outlineColor", &TerrainPiece::outlineColor);
  b.Field("outlineWidth", &TerrainPiece::outlineWidth);
  b.Field("grass", &TerrainPiece::grass);
  b.Field("grassColor", &TerrainPiece::grassColor);
  b.Field("grassShadeColor", &TerrainPiece::grassShadeColor);
  b.Field("grassDepth", &TerrainPiece::grassDepth);
  b.Field("vertexColor", &TerrainPiece::vertexColor);
}
