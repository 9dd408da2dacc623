#pragma once
// Turning vector shapes into coloured triangle meshes: ear clipping for simple polygons, strokes
// for outlines and lines, point lists for ellipses and rounded boxes, and linear gradients.
//
// Units are whatever the caller's points are in; the sprite recipes use sprite-local world units
// (y up). Meshes are built once (at load) and drawn many times, so clarity wins over speed here.
//
// Edges can be anti-aliased: a thin fringe outside every filled or stroked edge whose alpha falls
// from the shape's to zero. Fringe vertices sit on the edge and carry the direction they move
// out along; AppendMesh (sprites.h) sizes the fringe in screen pixels when it places the mesh,
// so edges stay one pixel soft at any zoom.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/render_types.h"

/// One vertex of a mesh: position in the mesh's own units, colour, and for anti-aliasing fringe
/// vertices the outward offset per pixel of fringe width (zero for every other vertex), in the
/// same units as if one unit were one pixel.
struct MeshVertex {
  Float2 position;
  Rgba color;
  Float2 fringe;
};

/// Triangles in paint order: every three indices make one triangle of `vertices`.
struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<int> indices;
  /// The axis-aligned box around every vertex position (the fringe not included); zero for an
  /// empty mesh.
  Float2 boundsMin;
  Float2 boundsMax;
  /// Names this content for caches of drawn pictures (sprite_atlas.h): MeshBuilder::Take gives
  /// every mesh it makes a number no other mesh of the process has, and copies share it. 0 (a
  /// mesh put together by hand): never cached. Whoever changes a taken mesh's vertices or
  /// indices after it may have been drawn must give it a new one (NewMeshId).
  uint64_t id = 0;

  int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

/// A mesh id no mesh of this process has had yet (never 0). Safe from any thread.
uint64_t NewMeshId();

/// How a shape is coloured: one colour, or a linear gradient that is `from` at `start` and
/// `to` at `end`, constant across the axis and clamped beyond its ends.
struct Paint {
  Rgba from;
  Rgba to;
  Float2 start;
  Float2 end;
  bool gradient = false;

  static Paint Solid(Rgba color) { return {color, color, {}, {}, false}; }
  static Paint Linear(Rgba from, Float2 start, Rgba to, Float2 end) {
    return {from, to, start, end, true};
  }
  Rgba At(Float2 p) const;
};

/// Twice the signed area of a polygon: positive when its points run counter-clockwise (y up).
float SignedArea2(std::span<const Float2> polygon);

/// Triangulates a simple polygon (no self-crossings; convex or concave; either winding) by ear
/// clipping. Appends indices into `polygon`, three per triangle, and returns true; returns false
/// and appends nothing when the polygon has fewer than three distinct points or no area.
bool Triangulate(std::span<const Float2> polygon, std::vector<int>& indices);

/// `segments` points around an ellipse of `radii` centred on `centre`, the x radius turned
/// `rotationDegrees` counter-clockwise, starting on that axis and running counter-clockwise.
std::vector<Float2> EllipsePoints(Float2 centre, Float2 radii, float rotationDegrees, int segments);
/// Points along an elliptic arc from `startDegrees` to `endDegrees` (counter-clockwise when end
/// is larger), both ends included: `segments` + 1 points.
std::vector<Float2> ArcPoints(Float2 centre, Float2 radii, float startDegrees, float endDegrees,
                              int segments);
/// The outline of a `size` box centred on `centre` with corners rounded by `cornerRadius`
/// (clamped to half the shorter side), turned `rotationDegrees`; counter-clockwise.
std::vector<Float2> RoundedBoxPoints(Float2 centre, Float2 size, float cornerRadius,
                                     float rotationDegrees, int cornerSegments);
/// A segment count that keeps a curve of `radius` smooth when one unit is `pixelsPerUnit`.
int SegmentsFor(float radius, float pixelsPerUnit = 60.0f);

/// Accumulates shapes into one mesh, in paint order.
class MeshBuilder {
 public:
  /// With `antialias`, every edge gets a fringe (see the top of this file); without, edges are
  /// hard.
  explicit MeshBuilder(bool antialias = true) : m_antialias(antialias) {}

  /// Fills a simple polygon. False (nothing added) when Triangulate refuses it. `fringe` false
  /// leaves the edge hard even when anti-aliasing, for a fill whose edge an outline will cover.
  bool FillPolygon(std::span<const Float2> polygon, const Paint& paint, bool fringe = true);
  /// Strokes a line of `width` centred on the points. `closed` joins the last point to the
  /// first. `round` puts a disc on every point, giving round caps and joins (opaque paints only:
  /// a translucent stroke would show the overlaps).
  void Stroke(std::span<const Float2> points, bool closed, float width, const Paint& paint,
              bool round);

  /// The mesh so far, bounds filled in; the builder is left empty.
  Mesh Take();

 private:
  int AddVertex(Float2 p, Rgba color, Float2 fringe = {});
  void AddFringe(std::span<const int> loop, bool outwardOnRight);
  void FillDisc(Float2 centre, float radius, const Paint& paint);

  bool m_antialias;
  Mesh m_mesh;
};
