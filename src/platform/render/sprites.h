#pragma once
// Vector sprites: named recipes of shapes, loaded from assets/sprites.json, tessellated once into
// cached meshes, and placed on screen as triangles for RenderDevice.
//
// A sprite has a size in world units, a pivot (0..1 of that size, from its bottom-left corner)
// and shapes painted in order. Shape coordinates in the file are world units with the origin at
// the centre of the size box and y up. The cached mesh is in sprite-local world units with the
// pivot at the origin, so placing a sprite is one affine map:
//
//   screen = worldToScreen * Affine2::TRS(position, rotation, scale) * flip * local
//
// The file format (all lengths world units, angles degrees counter-clockwise, colours "#rrggbb",
// "#rrggbbaa" or a name from the palette):
//
//   { "palette": { "ink": "#3b2f3a", ... },
//     "grenade": { "size": [0.3, 0.36], "pivot": [0.5, 0.5], "note": "free text",
//                  "shapes": [ { "kind": "circle", "radius": 0.12, "fill": "olive",
//                                "outline": { "color": "ink", "width": 0.02 } }, ... ] } }
//
// Every top-level key but "palette" is a sprite. Shape kinds and their fields:
//   polygon   points [[x,y]...] (3+, simple, either winding), fill, outline
//   polyline  points (2+), width, color (a paint), closed (false), round (true: round caps/joins)
//   circle    center ([0,0]), radius, segments, fill, outline, ring (a width: paint a ring of
//             that width inside the radius, in the fill, instead of a disc)
//   ellipse   as circle with radii [rx, ry] and rotation
//   box       center, size [w,h], radius (corner, 0), rotation, fill, outline
//   arc       center, radius or radii, start, end (degrees), width, color, segments, round
// A paint (fill, color) is a colour or a linear gradient
//   { "linear": [c0, c1], "angle": 90 }            c0 at the shape's far side against the axis,
//                                                   c1 at the near side along it (90: bottom to
//                                                   top)
//   { "linear": [c0, c1], "from": [x,y], "to": [x,y] }
// An outline is { "color": paint, "width": w } stroked on the shape's edge, after its fill.
// Anything else (an unknown kind or field, a wrong type) is a load error naming the file and
// the JSON path.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/render_types.h"
#include "platform/render/tessellate.h"

/// One loaded sprite. Owned by its SpriteLibrary; borrowed pointers stay valid until the library
/// is loaded again or destroyed.
struct Sprite {
  std::string name;
  /// Nominal size in world units (what the sprite's collider usually matches). Outlines may reach
  /// a little beyond it; mesh.boundsMin / boundsMax give the true extent.
  Float2 size;
  /// Pivot as a fraction of size from the bottom-left corner: (0.5, 0.5) is the centre.
  Float2 pivot{0.5f, 0.5f};
  /// What the recipe says about how the sprite is meant to be placed; not used by code.
  std::string note;
  /// Sprite-local world units, pivot at the origin, y up.
  Mesh mesh;
};

/// Where and how to draw one sprite.
struct SpritePlacement {
  Float2 position;        ///< world units: where the pivot lands
  float rotation = 0.0f;  ///< degrees, counter-clockwise
  Float2 scale{1.0f, 1.0f};
  bool flipX = false;  ///< mirror across the vertical line through the pivot
  bool flipY = false;  ///< mirror across the horizontal line through the pivot
  Rgba tint{};         ///< multiplies every vertex colour, alpha included; white = as drawn
};

/// Sprite-local world units to world units for `placement` (flips applied first).
Affine2 SpriteToWorld(const SpritePlacement& placement);

/// Appends `mesh` mapped by `localToScreen` (mesh units to reference pixels) with every vertex
/// colour multiplied by `tint`; anti-aliasing fringes come out `fringePixels` reference pixels
/// wide whatever the zoom. Fully transparent tints add nothing.
void AppendMesh(const Mesh& mesh, const Affine2& localToScreen, Rgba tint, TriangleBatch& out,
                float fringePixels = 1.0f);
/// Appends `sprite` placed in the world and seen through `worldToScreen` (see WorldToScreen()).
void AppendSprite(const Sprite& sprite, const SpritePlacement& placement,
                  const Affine2& worldToScreen, TriangleBatch& out);

/// All sprite recipes of the game, tessellated.
class SpriteLibrary {
 public:
  SpriteLibrary() = default;
  SpriteLibrary(const SpriteLibrary&) = delete;
  SpriteLibrary& operator=(const SpriteLibrary&) = delete;

  /// Loads Paths::AssetDir() / "sprites.json".
  bool LoadDefault();
  /// Loads a recipe file. All or nothing: on any error the library keeps what it held, the error
  /// is logged as one line ("SPRITES: sprites.json: /grenade/shapes/2/radius: expected a
  /// number") and LastError() returns it.
  bool LoadFile(const std::filesystem::path& file);
  /// The same from text; `fileLabel` names the source in messages.
  bool LoadFromText(std::string_view json, std::string_view fileLabel);

  /// The sprite of that name, or null.
  const Sprite* Find(std::string_view name) const;
  /// Names of every sprite, sorted.
  std::vector<std::string> Names() const;
  std::size_t Count() const { return m_sprites.size(); }
  /// The message of the last failed load, empty after a successful one.
  const std::string& LastError() const { return m_lastError; }

 private:
  std::map<std::string, std::unique_ptr<Sprite>, std::less<>> m_sprites;
  std::string m_lastError;
};
