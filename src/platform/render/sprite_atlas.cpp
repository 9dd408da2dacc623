/*
 * Paints vector meshes into pictures on shared texture pages and hands back textured quads, so a
 * mesh is rasterised once per size and then reused. Place is the way in: FindOrPaint supplies a
 * cached picture or measures, allocates, paints and uploads a new one, and Place maps its corners
 * through the caller's transform. BeginFrame comes before a frame's Place calls, since it sets the
 * output scale, restarts the paint budget and empties pages that ran full. When Place returns
 * false the quad is not filled in, and the caller has to draw the mesh another way.
 */
#include "platform/render/sprite_atlas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace {
// Twice the signed area of (a, b, p) in picture pixels (y down).
inline float Edge(Float2 a, Float2 b, Float2 p) {
  // Positive when p lies to the right of the walk from a to b as seen on screen: a (0,0), b (2,0),
  // p (0,1) gives 2.
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Of the two triangles sharing an edge, exactly one owns the pixel centres on it (they run the
// edge in opposite directions), so a translucent pair is not painted twice along the seam.
inline bool OwnsEdge(Float2 a, Float2 b) {
  // With the winding PaintMeshPicture enforces, clockwise on screen, the owned edges are the
  // right-hand and bottom ones.
  const float dy = b.y - a.y;
  return dy > 0.0f || (dy == 0.0f && b.x < a.x);
}

constexpr float kSameSize = 0.01f;   // a picture serves placements within 1 % of its size
constexpr float kExactSize = 1e-4f;  // ... and is copied pixel for pixel within this
}  // namespace

// Blends the triangles in index order into a float buffer, then converts to straight-alpha bytes
// in out.rgba. Coverage is decided at pixel centres alone, so soft edges come from the vertex
// colours. The transform m must already place the mesh inside the picture, because whatever falls
// outside is cut off.
void PaintMeshPicture(const Mesh& mesh, const Affine2& m, float fringe, int width, int height,
                      MeshPicture& out) {
  out.width = width;
  out.height = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Premultiplied colour while painting: "over" is then a plain blend.
  static thread_local std::vector<float> acc;
  // Both buffers keep their capacity between calls on a thread, so acc has to be zeroed here each
  // time, while points is wholly overwritten.
  static thread_local std::vector<Float2> points;
  acc.assign(pixels * 4, 0.0f);
  points.resize(mesh.vertices.size());
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // The fringe offset is added before the transform, so `fringe` is a length in mesh units, not
    // in pixels.
    points[i] = m.Apply(v.position + v.fringe * fringe);
  }
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    int i0 = mesh.indices[t];
    int i1 = mesh.indices[t + 1];
    int i2 = mesh.indices[t + 2];
    const float area = Edge(points[i0], points[i1], points[i2]);
    // Written as a negated test so that a NaN area is skipped along with slivers too thin to
    // divide by.
    if (!(std::fabs(area) > 1e-9f)) continue;
    // Every triangle gets a positive area, so "inside" means three weights of at least zero, and
    // neighbours run their shared edge in opposite directions as OwnsEdge needs. Swapping indices
    // rather than points keeps the colours with their corners.
    if (area < 0.0f) std::swap(i1, i2);
    const Float2 p0 = points[i0];
    const Float2 p1 = points[i1];
    const Float2 p2 = points[i2];
    const float inv = 1.0f / std::fabs(area);
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
    const int x1 = std::min(width - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
    const bool own0 = OwnsEdge(p1, p2);
    const bool own1 = OwnsEdge(p2, p0);
    const bool own2 = OwnsEdge(p0, p1);
    const Rgba c0 = mesh.vertices[static_cast<size_t>(i0)].color;
    const Rgba c1 = mesh.vertices[static_cast<size_t>(i1)].color;
    const Rgba c2 = mesh.vertices[static_cast<size_t>(i2)].color;
    const bool flat = c0 == c1 && c1 == c2;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Float2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        const float w0 = Edge(p1, p2, p);
        const float w1 = Edge(p2, p0, p);
        const float w2 = Edge(p0, p1, p);
        if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
        if ((w0 == 0.0f && !own0) || (w1 == 0.0f && !own1) || (w2 == 0.0f && !own2)) continue;
        float r, g, b, a;
        if (flat) {
          r = c0.r;
          g = c0.g;
          b = c0.b;
          a = c0.a;
        } else {
          // Each weight belongs to the corner opposite its edge. With an area of 8, w0 = 2 and w1
          // = 4 give shares of 0.25, 0.5 and 0.25; taking the last as the remainder keeps the sum
          // at one.
          const float b0 = w0 * inv;
          const float b1 = w1 * inv;
          const float b2 = 1.0f - b0 - b1;
          r = c0.r * b0 + c1.r * b1 + c2.r * b2;
          g = c0.g * b0 + c1.g * b1 + c2.g * b2;
          b = c0.b * b0 + c1.b * b1 + c2.b * b2;
          a = c0.a * b0 + c1.a * b1 + c2.a * b2;
        }
        const float sa = a * (1.0f / 255.0f);
        const float keep = 1.0f - sa;
        // The colour is multiplied by its alpha as it goes in. Alpha 51 gives sa = 0.2 and keep =
        // 0.8, so over an existing coverage of 0.5 the result is 0.2 + 0.4 = 0.6.
        float* d = &acc[(static_cast<size_t>(y) * width + x) * 4];
        d[0] = r * (1.0f / 255.0f) * sa + d[0] * keep;
        d[1] = g * (1.0f / 255.0f) * sa + d[1] * keep;
        d[2] = b * (1.0f / 255.0f) * sa + d[2] * keep;
        d[3] = sa + d[3] * keep;
      }
    }
  }
  out.rgba.assign(pixels * 4, 0);
  auto channel = [](float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (size_t i = 0; i < pixels; ++i) {
    const float* s = &acc[i * 4];
    uint8_t* d = &out.rgba[i * 4];
    const uint8_t alpha = channel(s[3]);
    // Pixels whose alpha rounds to zero stay all zero, which also keeps the division below away
    // from an empty pixel.
    if (alpha == 0) continue;
    const float un = 1.0f / s[3];
    d[0] = channel(s[0] * un);
    d[1] = channel(s[1] * un);
    d[2] = channel(s[2] * un);
    d[3] = alpha;
  }
  // Transparent pixels next to painted ones take their colour (alpha stays 0).
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* d = &out.rgba[(static_cast<size_t>(y) * width + x) * 4];
      // Without this, linear filtering of straight-alpha texels would mix black into the picture's
      // edge. Filled pixels keep alpha 0 and are ignored as sources, so working in place spreads
      // colour by one pixel only.
      if (d[3] != 0) continue;
      int sum[3] = {0, 0, 0};
      int weight = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          const int ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const uint8_t* n = &out.rgba[(static_cast<size_t>(ny) * width + nx) * 4];
          if (n[3] == 0) continue;
          for (int k = 0; k < 3; ++k)
            sum[k] += n[k] * n[3];
          weight += n[3];
        }
      }
      if (weight == 0) continue;
      // The average is weighted by alpha: neighbours of 200 at alpha 255 and 100 at alpha 51 give
      // 56100 / 306 = 183.
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<uint8_t>(sum[k] / weight);
    }
  }
}

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, bool keepPixels, float shift)
    : m_renderer(renderer), m_keepPixels(keepPixels), m_shift(shift) {}

int SpriteAtlas::PageIndex(const SDL_Texture* texture) const {
  for (size_t p = 0; p < m_pages.size(); ++p)
    if (m_pages[p].texture == texture) return static_cast<int>(p);
  return -1;
}

// Null for a texture that is not a page of this atlas, and when no pixel copy is kept. The copy is
// premultiplied, unlike the texture, and its rows are kPixelStride texels apart.
const uint8_t* SpriteAtlas::PagePixels(const SDL_Texture* texture) const {
  const int p = PageIndex(texture);
  if (p < 0 || m_pages[static_cast<size_t>(p)].pixels.empty()) return nullptr;
  return m_pages[static_cast<size_t>(p)].pixels.data();
}

// x and y must be the exact top-left texel Allocate gave the picture. Outlines exist only where
// pixel copies are kept, and Clear drops them, so don't hold the pointer across BeginFrame.
const PictureOutline* SpriteAtlas::OutlineAt(const SDL_Texture* texture, int x, int y) const {
  const int p = PageIndex(texture);
  if (p < 0) return nullptr;
  const auto it = m_outlines.find(OutlineKey(p, x, y));
  return it == m_outlines.end() ? nullptr : &it->second;
}

// SDL frees a renderer's textures along with the renderer, so the atlas has to go first.
SpriteAtlas::~SpriteAtlas() {
  for (Page& page : m_pages)
    SDL_DestroyTexture(page.texture);
}

void SpriteAtlas::BeginFrame(float outputScale) {
  // The fringe painted into a picture depends on the output scale, which FindOrPaint does not
  // compare, so a new scale invalidates every entry. A full atlas is emptied here rather than
  // mid-frame because quads already placed still refer to its texels.
  if (outputScale != m_outputScale || m_full) Clear();
  m_outputScale = outputScale;
  m_full = false;
  m_paintedThisFrame = 0;
}

// Pages are kept for reuse; only their contents and shelves go. Entry pointers from FindOrPaint
// are invalid afterwards.
void SpriteAtlas::Clear() {
  m_entries.clear();
  m_outlines.clear();
  m_pictures = 0;
  // Emptied pages are cleared too: filtering at a picture's edge reads the gutter beside it.
  std::vector<uint8_t> zeros(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
  for (Page& page : m_pages) {
    page.shelves.clear();
    page.top = 0;
    SDL_UpdateTexture(page.texture, nullptr, zeros.data(), kPageSize * 4);
    std::fill(page.pixels.begin(), page.pixels.end(), uint8_t{0});
  }
}

bool SpriteAtlas::AddPage() {
  if (static_cast<int>(m_pages.size()) >= kMaxPages) return false;
  SDL_Texture* texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                           SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
  if (!texture) {
    static bool logged = false;
    if (!logged) Debug::LogWarning(std::string("RENDER: no sprite atlas page: ") + SDL_GetError());
    logged = true;
    return false;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  // A new texture's contents are not guaranteed to be zero, and the gutters between pictures are
  // never written later.
  std::vector<uint8_t> zeros(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
  SDL_UpdateTexture(texture, nullptr, zeros.data(), kPageSize * 4);
  m_pages.push_back({texture, {}, {}, 0});
  if (m_keepPixels)
    m_pages.back().pixels.assign(static_cast<size_t>(kPixelStride) * kPageSize * 4, 0);
  return true;
}

// Packs pictures left to right on shelves stacked down each page. The width is not tested when a
// shelf is opened, so it relies on the size limits in FindOrPaint keeping w within kPageSize.
bool SpriteAtlas::Allocate(Entry& entry) {
  // One empty texel right and below each picture keeps filtering from reaching a neighbour.
  const int w = entry.w + 1;
  const int h = entry.h + 1;
  // The second round runs only after AddPage succeeded, and finds room on the new page.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (size_t p = 0; p < m_pages.size(); ++p) {
      Page& page = m_pages[p];
      for (Shelf& shelf : page.shelves) {
        // A shelf takes pictures of at least three quarters of its height, to limit waste: one 40
        // high accepts 30 to 40, while 29 goes elsewhere.
        if (h <= shelf.height && h * 4 >= shelf.height * 3 && shelf.x + w <= kPageSize) {
          entry.page = static_cast<int>(p);
          entry.x = shelf.x;
          entry.y = shelf.y;
          shelf.x += w;
          return true;
        }
      }
      if (page.top + h <= kPageSize) {
        page.shelves.push_back({page.top, h, w});
        entry.page = static_cast<int>(p);
        entry.x = 0;
        entry.y = page.top;
        page.top += h;
        return true;
      }
    }
    if (!AddPage()) break;
  }
  // Makes the next BeginFrame clear everything; until then smaller pictures may still find a
  // place.
  m_full = true;
  return false;
}

// Null means no picture for now, and a later call tries again. An entry with `drawn` unset means
// the mesh is too big at this size. The pointer goes into a vector that grows, so use it before
// the next call.
const SpriteAtlas::Entry* SpriteAtlas::FindOrPaint(const Mesh& mesh, float kx, float ky,
                                                   float fringePixels) {
  std::vector<Entry>& list = m_entries[mesh.id];
  // The first match wins, not the closest. An entry at kx = 10 serves 10.05 but not 10.2; the
  // fringe must be equal exactly. Place has already ruled out scales near zero.
  for (const Entry& e : list)
    if (std::fabs(kx / e.kx - 1.0f) < kSameSize && std::fabs(ky / e.ky - 1.0f) < kSameSize &&
        e.fringePixels == fringePixels)
      return &e;
  Entry e;
  e.kx = kx;
  e.ky = ky;
  e.fringePixels = fringePixels;
  // The fringe as AppendMesh sizes it: `fringePixels` reference pixels whatever the scale.
  const float fringe = fringePixels * m_outputScale / std::sqrt(kx * ky);
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // Scaling turns the fringe back into real pixels: fringePixels 1 at output scale 2 with kx =
    // ky = 4 is 0.5 mesh units, hence 2 pixels. Here and in the painting transform y is negated,
    // since the picture's y runs down.
    const float x = (v.position.x + v.fringe.x * fringe) * kx;
    const float y = -(v.position.y + v.fringe.y * fringe) * ky;
    minX = i == 0 ? x : std::min(minX, x);
    maxX = i == 0 ? x : std::max(maxX, x);
    minY = i == 0 ? y : std::min(minY, y);
    maxY = i == 0 ? y : std::max(maxY, y);
  }
  // Transparent pixels all round (two: the shift below moves the shape by up to half of one).
  const float left = std::floor(minX) - 2.0f;
  const float top = std::floor(minY) - 2.0f;
  const float w = std::ceil(maxX) + 2.0f - left;
  const float h = std::ceil(maxY) + 2.0f - top;
  // Where the mesh's own (0,0) falls in the picture. Bounds of -3.4 to 3.4 give left = -6, a width
  // of 12 and an origin of 6.
  e.origin = {-left, -top};
  // Compared as floats, before the casts, so huge or NaN sizes never reach them.
  if (w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPictureArea) {
    e.w = static_cast<int>(w);
    e.h = static_cast<int>(h);
    // Over this frame's budget: triangles for now, a picture in a later frame.
    const int64_t area = static_cast<int64_t>(e.w) * e.h;
    // The first picture of a frame is let through whatever its size; otherwise one larger than the
    // budget would never be painted. A budget of zero or less means no limit.
    if (m_paintBudget > 0 && m_paintedThisFrame > 0 && m_paintedThisFrame + area > m_paintBudget)
      return nullptr;
    m_paintedThisFrame += area;
    if (!Allocate(e)) return nullptr;  // not remembered: it may fit after the next clear
    PaintMeshPicture(mesh, Affine2{kx, 0.0f, 0.0f, -ky, e.origin.x + m_shift, e.origin.y + m_shift},
                     fringe, e.w, e.h, m_scratch);
    const SDL_Rect rect{e.x, e.y, e.w, e.h};
    Page& page = m_pages[static_cast<size_t>(e.page)];
    SDL_UpdateTexture(page.texture, &rect, m_scratch.rgba.data(), e.w * 4);
    if (!page.pixels.empty()) {
      for (int row = 0; row < e.h; ++row)
        Premultiply(&m_scratch.rgba[static_cast<size_t>(row) * e.w * 4], e.w,
                    &page.pixels[(static_cast<size_t>(e.y + row) * kPixelStride + e.x) * 4]);
      m_outlines[OutlineKey(e.page, e.x, e.y)] =
          OutlineOf(m_scratch.rgba.data(), e.w, e.w, e.h, e.x, e.y);
    }
    e.drawn = true;
    ++m_pictures;
    ++m_painted;
  }
  // Oversized meshes are remembered undrawn, so later calls skip the measuring.
  list.push_back(e);
  return &list.back();
}

// Pictures are found by mesh.id, so a mesh whose shape or colours change needs a new id, and id 0
// is turned away. The tint goes on the quad and needs no picture of its own.
bool SpriteAtlas::Place(const Mesh& mesh, const Affine2& m, Rgba tint, float fringePixels,
                        Quad& out) {
  if (mesh.id == 0 || mesh.indices.empty()) return false;
  const float s = m_outputScale;
  // Axis lengths ignore turning and mirroring, so one picture serves all angles: a = 0.6, b = 0.8
  // at output scale 2 gives kx = 2.
  const float kx = std::hypot(m.a, m.b) * s;
  const float ky = std::hypot(m.c, m.d) * s;
  if (!(kx > 1e-3f && ky > 1e-3f) || !std::isfinite(kx) || !std::isfinite(ky)) return false;
  const Entry* e = FindOrPaint(mesh, kx, ky, fringePixels);
  if (!e || !e->drawn) return false;
  const float w = static_cast<float>(e->w);
  const float h = static_cast<float>(e->h);
  const Float2 uv[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  // Undoes the painting transform, apart from m_shift. It divides by the entry's own scale, not
  // the requested one, so a picture up to 1 % off is stretched to the right size.
  auto meshPoint = [&](Float2 p) {
    return Float2{(p.x - e->origin.x) / e->kx, (e->origin.y - p.y) / e->ky};
  };
  // Upright, unmirrored and at the picture's own size: land on whole output pixels, so the
  // picture is copied as painted.
  const bool upright = m.a > 0.0f && m.d < 0.0f && std::fabs(m.b) <= kExactSize * m.a &&
                       std::fabs(m.c) <= kExactSize * -m.d &&
                       std::fabs(kx / e->kx - 1.0f) < kExactSize &&
                       std::fabs(ky / e->ky - 1.0f) < kExactSize;
  Float2 snapped;
  Float2 correction;
  if (upright) {
    const Float2 corner = m.Apply(meshPoint({0, 0}));
    // Rounded in output pixels, then divided by s again below: 10.3 at scale 2 is 20.6, becomes 21
    // and lands at 10.5.
    snapped = {std::round(corner.x * s), std::round(corner.y * s)};
  } else if (m_shift != 0.0f) {
    // The shift painted into the picture turns and mirrors with the quad; it belongs on screen.
    const Float2 moved = m.Apply(meshPoint({m_shift, m_shift})) - m.Apply(meshPoint({0, 0}));
    // Takes out the shift as the transform moved it and puts it back unturned. For a half turn
    // with shift 0.5 at scale 2, moved is -0.25 and the wanted offset 0.25, so the correction is
    // 0.5.
    correction = Float2{m_shift / s, m_shift / s} - moved;
  }
  const SDL_Texture* page = m_pages[static_cast<size_t>(e->page)].texture;
  out.texture = const_cast<SDL_Texture*>(page);
  const float texel = 1.0f / static_cast<float>(kPageSize);
  for (int i = 0; i < 4; ++i) {
    RenderVertex& v = out.corners[i];
    v.position = upright ? Float2{(snapped.x + uv[i].x) / s, (snapped.y + uv[i].y) / s}
                         : m.Apply(meshPoint(uv[i])) + correction;
    v.color = tint;
    // Allocate works in texels, while the quad's uvs are fractions of the page.
    v.uv = {(static_cast<float>(e->x) + uv[i].x) * texel,
            (static_cast<float>(e->y) + uv[i].y) * texel};
  }
  return true;
}
