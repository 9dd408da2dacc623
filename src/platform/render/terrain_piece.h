#pragma once
// A piece of level terrain: a filled polygon for ground, walls and slopes, optionally with a
// grass top.

#include <vector>

#include "platform/render/render_system.h"
#include "platform/render/tessellate.h"

/// Fills a simple polygon (object-local world units, either winding, concave allowed) in one
/// colour or a vertical gradient, with an optional outline, and optionally grows grass on every
/// edge that faces up (steeper than about 65 degrees from level counts as a wall and stays bare).
/// The mesh is built on the first draw and again whenever a field has changed.
///
/// Template fields: "points" ([[x, y], ...], 3 or more), "color", "gradient", "bottomColor",
/// "outlineColor", "outlineWidth", "grass", "grassColor", "grassShadeColor", "grassDepth",
/// "vertexColor", "enabled", "sortingLayer", "sortingOrder".
class TerrainPiece final : public Drawable {
 public:
  std::vector<Vector2> points;
  /// The fill; with `gradient`, the colour at the polygon's top, fading to `bottomColor` at its
  /// bottom.
  Color color{0xbb / 255.0f, 0x82 / 255.0f, 0x50 / 255.0f, 1.0f};
  bool gradient = false;
  Color bottomColor{0x93 / 255.0f, 0x5d / 255.0f, 0x37 / 255.0f, 1.0f};
  /// Stroked on the polygon's edge after the fill; a width of 0 draws none. World units.
  Color outlineColor{0x3d / 255.0f, 0x2c / 255.0f, 0x3a / 255.0f, 1.0f};
  float outlineWidth = 0.0f;
  /// A band of grass `grassDepth` world units deep under each upward edge, with a scalloped
  /// shade beneath it.
  bool grass = false;
  Color grassColor{0x79 / 255.0f, 0xc8 / 255.0f, 0x50 / 255.0f, 1.0f};
  Color grassShadeColor{0x4f / 255.0f, 0x9b / 255.0f, 0x3a / 255.0f, 1.0f};
  float grassDepth = 0.3f;
  /// Multiplies every colour of the piece at draw time (alpha fades it) without rebuilding the
  /// mesh; white draws it as designed.
  Color vertexColor = Color::white();

  void Draw(RenderContext& ctx) override;
  /// The mesh as it would be drawn now, object-local world units (built if needed).
  const Mesh& mesh();

  static void Bind(Binder<TerrainPiece>& b);

 private:
  struct Shape {
    std::vector<Vector2> points;
    Color color, bottomColor, outlineColor, grassColor, grassShadeColor;
    bool gradient = false, grass = false;
    float outlineWidth = 0, grassDepth = 0;
    bool operator==(const Shape&) const = default;
  };
  Shape Current() const;
  void Build();

  Mesh m_mesh;
  Shape m_builtFrom;
  bool m_built = false;
  bool m_warned = false;
};
