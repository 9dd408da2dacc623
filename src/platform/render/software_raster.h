#pragma once
// Drawing straight into a frame held in memory, for the software-rendered output (headless runs,
// and a window without a GPU). SDL's software renderer spends many times the pixels on the two
// things a game frame is made of: big opaque shapes with colour gradients (the sky, the ground)
// and sprite pictures turned every which way. These do the same work in a fraction of the time:
//
//  - FillTriangles covers exactly the pixels SDL's software rasteriser covers and gives them its
//    colours, so it can stand in for SDL in the middle of a frame SDL draws the rest of;
//  - DrawPictureQuad draws a picture of the sprite atlas as a turned, stretched or mirrored quad,
//    bilinear on premultiplied texels, skipping what lies outside the picture's visible outline.
//
//  - BlendTriangles blends textured or plain translucent triangles the way SDL's software
//    renderer blends them (nearest texels, its roundings), so the meshes that are no picture of
//    the atlas (anti-aliasing fringes, fades, loose pictures) need not go through SDL's generic
//    per-pixel path, which divides several times for every pixel.
//
// Nothing here knows SDL: a target is a block of 32-bit pixels.

#include <cstdint>
#include <span>

#include "platform/render/render_types.h"

/// A frame in memory: 8-bit channels in R G B A byte order (or B G R A), `pitch` bytes per row,
/// and the pixels drawing may change: [clipX0, clipX1) x [clipY0, clipY1), inside the frame.
struct RasterTarget {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  bool bgra = false;
  int clipX0 = 0;
  int clipY0 = 0;
  int clipX1 = 0;
  int clipY1 = 0;
};

/// Fills `count` / 3 triangles (every three `indices` name one of `vertices`) without blending,
/// the colours of their corners interpolated across them. Positions are in reference pixels,
/// `scale` real pixels per reference pixel, `offsetX`/`offsetY` where the reference screen's
/// corner lies on the target (real pixels). As SDL's software renderer does: positions are cut
/// to whole real pixels (towards zero), a pixel is covered when its centre is inside (on an
/// edge: top and left edges only), and each channel is the corners' average weighted by the
/// pixel's barycentric coordinates, rounded down.
void FillTriangles(const RasterTarget& target, std::span<const RenderVertex> vertices,
                   const int* indices, int count, Float2 scale, int offsetX, int offsetY);

/// Where a picture's visible texels lie: for each of kSides directions n (evenly round the
/// circle), no texel with alpha above zero lies further along n than `reach` (texel indices of
/// the page, x right, y down). A convex outline: drawing skips what lies outside it.
struct PictureOutline {
  static constexpr int kSides = 16;
  float reach[kSides] = {};
  bool empty = true;
};

/// The outline of the texels of `width` x `height` straight or premultiplied RGBA `texels`
/// (`stride` texels per row) whose alpha is above zero, placed at page texel (`x`, `y`).
PictureOutline OutlineOf(const uint8_t* texels, int stride, int width, int height, int x, int y);

/// A page of pictures as DrawPictureQuad reads it: premultiplied RGBA, `stride` texels per row.
struct TexelPage {
  const uint8_t* texels = nullptr;
  int stride = 0;
};

/// Premultiplies straight-alpha RGBA pixels (`count` of them) into `out`, as TexelPage holds them.
void Premultiply(const uint8_t* rgba, int count, uint8_t* out);

/// Draws the picture whose texels span the page rectangle of `uv`'s corners (texel units) as the
/// quad `corners` (real pixels of the target, corner i showing texel uv[i]; corners 0, 1, 3 fix
/// the mapping), tinted by `tint` (straight alpha; white leaves it as painted) and blended over
/// what is there. A quad that shows the picture upright at its own size on whole pixels is a
/// plain copy; any other is filtered bilinearly. With an `outline`, pixels whose samples lie
/// wholly outside it are not visited: the result is the same as without.
///
/// `reference` visits every pixel of the quad one at a time, with the same arithmetic (for tests
/// of the fast path).
void DrawPictureQuad(const RasterTarget& target, const TexelPage& page, const Float2 corners[4],
                     const Float2 uv[4], Rgba tint, const PictureOutline* outline,
                     bool reference = false);

/// Straight-alpha RGBA texels (R G B A byte order), `pitch` bytes per row, as BlendTriangles
/// samples them.
struct TexelImage {
  const uint8_t* rgba = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

/// Blends `count` / 3 triangles over the target as SDL's software renderer draws textured
/// geometry with alpha blending, pixel for pixel: positions are placed as FillTriangles places
/// them; each corner's uv picks texel (int)(u * width), (int)(v * height) (pulled in by one where
/// it lies on the far edge of the triangles' texel rectangle), and a pixel takes the texel at its
/// barycentric mix of those, rounded down; the vertex colours (interpolated the same way unless
/// all three are equal) modulate it, and it is laid "over" the target with SDL's roundings
/// (products divided by 255, rounded down). With no `image`, every texel is opaque white and the
/// uvs are not read (plain translucent triangles drawn through one white texel).
void BlendTriangles(const RasterTarget& target, const TexelImage* image,
                    std::span<const RenderVertex> vertices, const int* indices, int count,
                    Float2 scale, int offsetX, int offsetY);

/// Which vector instructions DrawPictureQuad's loop uses on this build: "sse2" (x86-64),
/// "neon" (ARM64) or "plain" (one pixel at a time, as `reference`).
const char* PictureLoopKind();
