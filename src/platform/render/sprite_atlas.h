#pragma once
// Pictures of meshes: a vector sprite is hundreds of small triangles, and a rasteriser (SDL's
// software one above all) pays for every one of them every frame. So the first time a mesh is
// drawn at some size, its triangles are painted once into a page of a texture atlas, and from
// then on it is drawn as one textured quad whose vertex colour carries the tint.
//
// A picture is painted at the size the mesh covers on the real output (output pixels per mesh
// unit along each axis, rotation left out), anti-aliasing fringes included, and reused for every
// placement within 1 % of that size; a placement that is not turned, not mirrored and at the
// picture's own size lands on whole output pixels, so it is a plain copy of the picture. Turned
// placements resample it (bilinear where the renderer filters, nearest in SDL's software one).
//
// What stays triangles: meshes without an id (Mesh::id), pictures larger than kMaxPictureSide
// or kMaxPictureArea output pixels (backdrops, ground: filling them costs the pixels, not the
// triangles), and anything that does not fit while the pages are full. Full pages are emptied at
// the start of the next frame, and all pictures are dropped when the output scale changes.
//
// Pages are kPageSize square RGBA textures (4 MB each), at most kMaxPages of them, made when
// first needed.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/render_types.h"
#include "platform/render/software_raster.h"
#include "platform/render/tessellate.h"

struct SDL_Renderer;
struct SDL_Texture;

/// A rendered picture of a mesh, straight (not premultiplied) alpha, rows from the top.
struct MeshPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

/// Paints `mesh` into a `width` x `height` picture through `meshToPicture` (mesh units to picture
/// pixels, y down), its fringe vertices pushed out by `fringe` mesh units. Triangles are painted
/// in order, pixel centres sampled, colours blended "over" with straight alpha. Fully
/// transparent pixels take the colour of a painted neighbour, so filtering at an edge does not
/// pull in black.
void PaintMeshPicture(const Mesh& mesh, const Affine2& meshToPicture, float fringe, int width,
                      int height, MeshPicture& out);

class SpriteAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static constexpr int kMaxPages = 4;
  static constexpr int kMaxPictureSide = 400;
  static constexpr int kMaxPictureArea = 256 * 256;
  /// Texels per row of PagePixels: a little more than a page's width, so that the rows of a
  /// picture do not all fall on the same few lines of the processor's cache (turned pictures are
  /// read down their columns as much as along their rows).
  static constexpr int kPixelStride = kPageSize + 16;
  /// The paint budget of a window's frames (SetPaintBudget): about two of the largest pictures.
  static constexpr int64_t kWindowPaintBudget = 2 * kMaxPictureArea;

  /// `keepPixels`: also hold each page's pixels in memory, for a device that draws the quads
  /// itself (PagePixels). `shift`: output pixels by which pictures are painted off the exact
  /// place in x and y, to sit where the renderer's own triangles land (SDL's software rasteriser
  /// drops the fractions of vertex positions: half a pixel up and left on average).
  SpriteAtlas(SDL_Renderer* renderer, bool keepPixels, float shift = 0.0f);
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  /// One drawn frame starts; `outputScale` is real output pixels per reference pixel.
  void BeginFrame(float outputScale);

  /// A textured quad (four corners in reference pixels with uvs, colour `tint`, to be drawn as
  /// the triangles 0 1 2 and 0 2 3 from `texture`) that shows `mesh` as AppendMesh would place it
  /// through `localToScreen` with `fringePixels` of anti-aliasing. False: draw the triangles.
  struct Quad {
    SDL_Texture* texture = nullptr;
    RenderVertex corners[4];
  };
  bool Place(const Mesh& mesh, const Affine2& localToScreen, Rgba tint, float fringePixels,
             Quad& out);

  /// The pixels of the page behind `texture` (premultiplied RGBA, kPageSize square, rows from the
  /// top, kPixelStride texels apart), or null when the texture is no page of this atlas or pixels
  /// are not kept.
  const uint8_t* PagePixels(const SDL_Texture* texture) const;
  /// The visible outline of the picture whose top left texel is (`x`, `y`) on the page behind
  /// `texture`; null when there is none there or pixels are not kept.
  const PictureOutline* OutlineAt(const SDL_Texture* texture, int x, int y) const;

  /// At most about `pixels` picture pixels painted per frame (0, the default: no limit): a frame
  /// that shows many new pictures at once (a dialog coming up, a scale animation, the pages just
  /// emptied) draws the rest as triangles and paints them over the next frames, rather than
  /// taking many times a frame's time. At least one picture is painted in any frame.
  void SetPaintBudget(int64_t pixels) { m_paintBudget = pixels; }

  /// Drops every picture (the pages stay).
  void Clear();
  std::size_t PictureCount() const { return m_pictures; }
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  /// Pictures painted since the atlas was made (a steady scene paints none).
  int64_t PaintedCount() const { return m_painted; }

 private:
  struct Entry {
    float kx = 0.0f;  // output pixels per mesh unit along the mesh's x and y axes
    float ky = 0.0f;
    float fringePixels = 0.0f;
    bool drawn = false;  // false: too large, drawn as triangles
    int page = 0;
    int x = 0;  // where on the page; the picture fills w x h from there
    int y = 0;
    int w = 0;
    int h = 0;
    Float2 origin;  // picture pixel of the mesh origin
  };
  struct Shelf {
    int y = 0;
    int height = 0;
    int x = 0;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    std::vector<uint8_t> pixels;  // kept only with keepPixels, premultiplied
    std::vector<Shelf> shelves;
    int top = 0;  // first row no shelf uses
  };

  const Entry* FindOrPaint(const Mesh& mesh, float kx, float ky, float fringePixels);
  int PageIndex(const SDL_Texture* texture) const;
  static uint64_t OutlineKey(int page, int x, int y) {
    return (static_cast<uint64_t>(page) << 40) | (static_cast<uint64_t>(y) << 20) |
           static_cast<uint64_t>(x);
  }
  bool Allocate(Entry& entry);
  bool AddPage();

  SDL_Renderer* m_renderer;
  bool m_keepPixels;
  float m_shift;
  float m_outputScale = 1.0f;
  bool m_full = false;  // something did not fit this frame: empty the pages next frame
  std::unordered_map<uint64_t, std::vector<Entry>> m_entries;
  std::unordered_map<uint64_t, PictureOutline> m_outlines;  // with keepPixels, by OutlineKey
  std::vector<Page> m_pages;
  std::size_t m_pictures = 0;
  int64_t m_painted = 0;
  int64_t m_paintBudget = 0;
  int64_t m_paintedThisFrame = 0;
  MeshPicture m_scratch;
};
