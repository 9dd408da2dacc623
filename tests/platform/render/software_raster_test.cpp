/*
 * Holds the software rasteriser to exact pixels, with no tolerance. Opaque and blended triangles
 * are drawn twice, by a headless RenderDevice and by SDL's own software renderer, and the two
 * images must match byte for byte, with and without letterboxing and a clip rectangle. Picture
 * quads are drawn twice by DrawPictureQuad, once with an outline that lets it skip empty texels
 * and once without, and must match in the same way. The scenes come from random generators with
 * fixed seeds, so both sides of a comparison get the same vertices in the same order, on which the
 * result of overlapping triangles depends.
 */
#include "platform/render/software_raster.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/render/render_device.h"
#include "platform/render/texture2d.h"

namespace {
// Three different channel values, so a mix-up of the channel order would show even where nothing
// is drawn.
constexpr Rgba kClear{40, 60, 80, 255};

// Opaque triangles of every kind a frame has: big and tiny, gradients and flat colours, both
// windings, corners between pixels and off the screen, and a fan whose triangles share edges.
std::vector<RenderVertex> SomeTriangles() {
  // The seed is fixed, so a failure repeats from run to run. The distributions may give other
  // numbers with another standard library, which does no harm, since both renderers are handed the
  // same list.
  std::mt19937 random(7);
  // Both ranges reach 150 beyond the 1280 x 720 reference area, so some corners lie outside every
  // edge of the screen.
  std::uniform_real_distribution<float> x(-150.0f, 1430.0f);
  std::uniform_real_distribution<float> y(-150.0f, 870.0f);
  std::uniform_real_distribution<float> near(-40.0f, 40.0f);
  std::uniform_int_distribution<int> channel(0, 255);
  auto colour = [&] {
    return Rgba{static_cast<uint8_t>(channel(random)), static_cast<uint8_t>(channel(random)),
                static_cast<uint8_t>(channel(random)), 255};
  };
  std::vector<RenderVertex> v;
  for (int t = 0; t < 120; ++t) {
    // The cycles of 3 and 4 mix freely: triangle 0 is small with a gradient, 1 is large and flat,
    // 9 is both small and flat.
    const bool small = t % 3 == 0;
    const bool flat = t % 4 == 1;
    // Values in braces are evaluated from left to right, so x is drawn before y on every compiler.
    const Float2 a{x(random), y(random)};
    const Rgba c = colour();
    for (int i = 0; i < 3; ++i) {
      const Float2 p = i == 0  ? a
                       : small ? a + Float2{near(random), near(random)}
                               : Float2{x(random), y(random)};
      v.push_back({p, flat ? c : colour(), {}});
    }
  }
  const Float2 centre{640.3f, 360.7f};
  for (int i = 0; i < 12; ++i) {
    // 0.5236 is about a twelfth of a full turn in radians, so the twelve triangles close the
    // circle. a1 of one triangle is computed exactly as a0 of the next, which gives them the same
    // edge to the last bit; a gap or a doubled pixel along it would come from the fill rule.
    const float a0 = static_cast<float>(i) * 0.5236f;
    const float a1 = static_cast<float>(i + 1) * 0.5236f;
    v.push_back({centre, {250, 250, 250, 255}, {}});
    v.push_back({centre + Float2{std::cos(a0), std::sin(a0)} * 200.0f, colour(), {}});
    v.push_back({centre + Float2{std::cos(a1), std::sin(a1)} * 200.0f, colour(), {}});
  }
  return v;
}

// The same triangles through SDL's own software renderer, on a surface of the given size with
// the game's reference resolution and `clip` (none when empty).
FrameImage DrawnBySdl(int width, int height, const std::vector<RenderVertex>& v,
                      const SDL_Rect* clip) {
  // RGBA32 means the bytes lie in memory as r, g, b, a on any machine, which is the order of
  // FrameImage::rgba, so rows can be copied as they are.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  // Makes SDL scale and centre the reference area as the device is expected to, bars included. The
  // clip rectangle is then given in reference units too.
  SDL_RenderSetLogicalSize(renderer, kReferenceWidth, kReferenceHeight);
  SDL_SetRenderDrawColor(renderer, kClear.r, kClear.g, kClear.b, kClear.a);
  SDL_RenderClear(renderer);
  if (clip) SDL_RenderSetClipRect(renderer, clip);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  // Positions and colours are read straight out of the vertex array by stepping
  // sizeof(RenderVertex), so Rgba must have the layout of SDL_Color and `v` must not be empty.
  // With no indices, every three vertices in a row make a triangle.
  SDL_RenderGeometryRaw(renderer, nullptr, &v[0].position.x, sizeof(RenderVertex),
                        reinterpret_cast<const SDL_Color*>(&v[0].color), sizeof(RenderVertex),
                        nullptr, 0, static_cast<int>(v.size()), nullptr, 0, 0);
  // SDL queues its drawing; without the flush the surface could be read before the triangles are
  // in it.
  SDL_RenderFlush(renderer);
  FrameImage out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  // Row by row, because a surface's pitch may be larger than width * 4.
  for (int row = 0; row < height; ++row)
    std::memcpy(&out.rgba[static_cast<size_t>(row) * width * 4],
                static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(row) * surface->pitch,
                static_cast<size_t>(width) * 4);
  // The renderer draws into the surface, so it goes first.
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return out;
}

TEST(SoftwareRaster, OpaqueTrianglesCoverThePixelsSdlCoversInItsColours) {
  const std::vector<RenderVertex> v = SomeTriangles();
  // Counting up from 0 gives the device the same triangles in the same order as SDL's call without
  // indices.
  std::vector<int> indices(v.size());
  for (size_t i = 0; i < indices.size(); ++i)
    indices[i] = static_cast<int>(i);
  struct Case {
    const char* name;
    int width;
    int height;
    bool clipped;
  };
  // At 1000 x 700 the scale is 1000 / 1280 = 0.78125 and the view 562.5 high, with 68.75 above and
  // below. At 1900 x 900 the scale is 900 / 720 = 1.25 and the view 1600 wide, with 150 on each
  // side.
  const Case cases[] = {
      {"the reference size", 1280, 720, false},
      {"the reference size, clipped", 1280, 720, true},
      {"smaller, letterboxed and clipped", 1000, 700, true},
      {"larger, pillarboxed", 1900, 900, false},
  };
  // Scaled by 0.78125 the left edge is at 88.28 and the top at 44.53, so the smaller screen also
  // tests how a clip between pixels is rounded.
  const SDL_Rect clip{113, 57, 901, 433};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = RenderDevice::CreateHeadless(c.width, c.height);
    ASSERT_TRUE(device);
    device->BeginFrame(kClear);
    if (c.clipped) {
      device->SetClipRect({static_cast<float>(clip.x), static_cast<float>(clip.y),
                           static_cast<float>(clip.w), static_cast<float>(clip.h)});
    }
    device->DrawTriangles(v, indices);
    FrameImage ours;
    ASSERT_TRUE(device->ReadFrame(ours));
    device->EndFrame();
    const FrameImage sdl = DrawnBySdl(c.width, c.height, v, c.clipped ? &clip : nullptr);
    // Must hold before the loop below, which reads both images with one index.
    ASSERT_EQ(ours.rgba.size(), sdl.rgba.size());
    size_t differing = 0;
    // Compares all four bytes of a pixel, alpha included.
    for (size_t i = 0; i < ours.rgba.size(); i += 4)
      if (std::memcmp(&ours.rgba[i], &sdl.rgba[i], 4) != 0) ++differing;
    EXPECT_EQ(differing, 0u);
  }
}

// A picture with what makes skipping hard: a ring with a hole, a notch, single texels alone and
// soft edges, placed on a page among other texels.
struct Page {
  // The picture takes columns 9 to 48 and rows 13 to 42 of a 64 x 64 page, so it has other texels
  // on every side.
  static constexpr int kSize = 64;
  static constexpr int kX = 9;
  static constexpr int kY = 13;
  static constexpr int kW = 40;
  static constexpr int kH = 30;
  std::vector<uint8_t> texels = std::vector<uint8_t>(kSize * kSize * 4, 0);
  // Describes the picture in place on the page: it is built with the same kX and kY offset at
  // which the texels are copied.
  PictureOutline outline;

  Page() {
    // Colours here are straight, not multiplied by alpha, and every texel starts out transparent.
    std::vector<uint8_t> picture(kW * kH * 4, 0);
    auto put = [&](int x, int y, Rgba c) {
      uint8_t* p = &picture[(static_cast<size_t>(y) * kW + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    };
    for (int y = 2; y < kH - 2; ++y) {
      for (int x = 2; x < kW - 2; ++x) {
        const float dx = static_cast<float>(x) - 19.5f;
        const float dy = static_cast<float>(y) - 14.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        // Keeps a ring between radius 5 and 12 around (19.5, 14.5). The last condition cuts the
        // notch: right of column 26, rows 13 to 16 stay empty.
        if (r > 12.0f || r < 5.0f || (x > 26 && std::fabs(dy) < 2.0f)) continue;
        // The outermost and innermost unit of the ring gets alpha 120, so its edges are
        // translucent. The colour sums stay within 0 to 255 for every x and y of the loop, so the
        // casts lose nothing.
        const uint8_t edge = r > 11.0f || r < 6.0f ? 120 : 255;
        put(x, y, {static_cast<uint8_t>(x * 6), static_cast<uint8_t>(200 - y * 5), 90, edge});
      }
    }
    // Three texels far from the ring with nothing around them, which an outline that is too tight
    // would drop. They still leave the border of two transparent texels untouched.
    put(3, 3, {255, 255, 0, 255});
    put(kW - 3, kH - 3, {0, 255, 255, 200});
    put(kW - 4, 3, {255, 0, 255, 60});
    std::vector<uint8_t> premultiplied(picture.size());
    // The page holds premultiplied texels, while the outline below is taken from the straight
    // picture.
    Premultiply(picture.data(), kW * kH, premultiplied.data());
    // Neighbours on the page, as an atlas has them (beyond the picture's transparent border).
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        texels[(static_cast<size_t>(y) * kSize + x) * 4 + 3] = (x * 7 + y * 3) % 2 ? 255 : 0;
    // Copied after the neighbours, so the whole rectangle, its transparent texels included,
    // replaces the chequered alpha pattern that fills the rest of the page.
    for (int y = 0; y < kH; ++y)
      std::memcpy(&texels[(static_cast<size_t>(kY + y) * kSize + kX) * 4],
                  &premultiplied[static_cast<size_t>(y) * kW * 4], kW * 4);
    outline = OutlineOf(picture.data(), kW, kW, kH, kX, kY);
  }
};

// The pixel-for-pixel check below compares the vector loop with the plain one; it checks nothing
// on a CPU whose build quietly fell back to the plain loop.
TEST(SoftwareRaster, PicturesAreDrawnByTheVectorLoopOfThisCpu) {
#if defined(__x86_64__) || defined(_M_X64)
  // The expected name follows from the architecture the test is compiled for, so a build that uses
  // the plain loop there fails here.
  EXPECT_STREQ(PictureLoopKind(), "sse2");
#elif defined(__aarch64__)
  EXPECT_STREQ(PictureLoopKind(), "neon");
#else
  GTEST_SKIP() << "no vector loop for this CPU; pictures are drawn by " << PictureLoopKind();
#endif
}

TEST(SoftwareRaster, SkippingWhatAPictureLeavesEmptyChangesNoPixel) {
  Page page;
  // With an empty outline there would be no spans to compare, and the cases below would say
  // nothing about skipping.
  ASSERT_FALSE(page.outline.empty);
  struct Case {
    const char* name;
    float degrees;
    Float2 scale;
    Float2 at;  // the picture's centre on the target
    Rgba tint;
    bool clipped;
    bool bgra;
  };
  const Rgba white{};
  const Case cases[] = {
      {"upright on whole pixels (a copy)", 0.0f, {1.0f, 1.0f}, {48.0f, 48.0f}, white, false, false},
      {"upright between pixels", 0.0f, {1.0f, 1.0f}, {48.3f, 47.6f}, white, false, false},
      {"turned a little", 7.0f, {1.0f, 1.0f}, {48.0f, 48.0f}, white, false, false},
      {"turned 45 degrees, tinted",
       45.0f,
       {1.0f, 1.0f},
       {47.2f, 48.9f},
       {200, 120, 255, 180},
       false,
       false},
      {"a quarter turn", 90.0f, {1.0f, 1.0f}, {48.5f, 48.5f}, white, false, true},
      {"turned and stretched", 133.0f, {1.4f, 0.8f}, {48.0f, 46.0f}, white, false, false},
      {"mirrored", 180.0f, {-1.0f, 1.0f}, {48.0f, 48.0f}, {255, 255, 255, 128}, false, true},
      {"nearly a full turn, clipped", 351.0f, {1.2f, 1.2f}, {30.0f, 60.0f}, white, true, false},
      {"half off the target", 271.0f, {1.0f, 1.0f}, {2.0f, 90.0f}, white, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kSide = 96;
    std::vector<uint8_t> background(kSide * kSide * 4);
    std::mt19937 random(3);
    // Every byte is random, alpha too, so a pixel written by mistake almost surely differs from
    // the background, and blending meets many different values below it.
    for (uint8_t& b : background)
      b = static_cast<uint8_t>(random());
    // Both draws start from the same bytes, so any difference afterwards comes from the drawing.
    std::vector<uint8_t> fast = background;
    std::vector<uint8_t> reference = background;
    RasterTarget target;
    target.pitch = kSide * 4;
    target.width = kSide;
    target.height = kSide;
    target.bgra = c.bgra;
    // The upper clip limits are exclusive: 96 stands for the whole target, whose last column is
    // 95. The clipped case below leaves 16 x 18 pixels.
    target.clipX1 = kSide;
    target.clipY1 = kSide;
    if (c.clipped) {
      target.clipX0 = 25;
      target.clipY0 = 52;
      target.clipX1 = 41;
      target.clipY1 = 70;
    }
    const float turn = c.degrees * 3.14159265f / 180.0f;
    // ax and ay are the steps on the target for one texel along the picture's x and y, with scale
    // included. For the mirrored case, 180 degrees and x scale -1, they come to (1, 0) and (0,
    // -1): the picture ends up upside down, not turned.
    const Float2 ax{std::cos(turn) * c.scale.x, std::sin(turn) * c.scale.x};
    const Float2 ay{-std::sin(turn) * c.scale.y, std::cos(turn) * c.scale.y};
    const float halfW = Page::kW * 0.5f;
    const float halfH = Page::kH * 0.5f;
    const Float2 local[4] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
    Float2 corners[4];
    Float2 uv[4];
    for (int i = 0; i < 4; ++i) {
      corners[i] = c.at + ax * local[i].x + ay * local[i].y;
      // Coordinates are in texels of the page, not 0 to 1. The picture's centre is (29, 28), so
      // the corners run from (9, 13) to (49, 43).
      uv[i] = Float2{Page::kX + halfW, Page::kY + halfH} + local[i];
    }
    const TexelPage texels{page.texels.data(), Page::kSize};
    target.pixels = fast.data();
    // The fast way: the outline tells which parts of the quad can be left out.
    DrawPictureQuad(target, texels, corners, uv, c.tint, &page.outline);
    target.pixels = reference.data();
    // No outline, and the last argument asks for the plain loop. Two things differ from the fast
    // draw at once, so a mismatch can come from the skipping or from the vector loop.
    DrawPictureQuad(target, texels, corners, uv, c.tint, nullptr, true);
    size_t changed = 0;
    size_t differing = 0;
    for (size_t i = 0; i < fast.size(); i += 4) {
      if (std::memcmp(&reference[i], &background[i], 4) != 0) ++changed;
      if (std::memcmp(&reference[i], &fast[i], 4) != 0) ++differing;
    }
    // Guards against an empty success: if neither call drew anything, the images would match as
    // well. The clipped case has only 288 pixels to change, hence the lower limit.
    EXPECT_GT(changed, c.clipped ? 50u : 150u);
    EXPECT_EQ(differing, 0u);
  }
}

// Translucent and textured triangles as a frame has them: fringes and fades of plain meshes
// (one colour, or alpha running across them), and a loose picture drawn tinted, turned, mirrored,
// as a gradient and as axis-aligned quads (which SDL copies as rectangles).
struct BlendScene {
  // 90 random triangles and the two of the fade, 276 vertices in all.
  std::vector<RenderVertex> plain;  // every three make a triangle
  std::vector<RenderVertex> pictureVertices;
  std::vector<int> pictureIndices;
  std::shared_ptr<Texture2D> picture = std::make_shared<Texture2D>();

  BlendScene() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-100.0f, 1380.0f);
    std::uniform_real_distribution<float> y(-100.0f, 820.0f);
    std::uniform_real_distribution<float> near(-60.0f, 60.0f);
    std::uniform_int_distribution<int> channel(0, 255);
    auto byte = [&] { return static_cast<uint8_t>(channel(random)); };
    for (int t = 0; t < 90; ++t) {
      const Float2 a{x(random), y(random)};
      // Every fifth triangle gets alpha 0. Those whose number also divides by 3 do not use this
      // colour, so 5 and 10 are fully transparent, while 15 has a random alpha at each corner.
      const Rgba c{byte(), byte(), byte(), static_cast<uint8_t>(t % 5 == 0 ? 0 : byte())};
      for (int i = 0; i < 3; ++i) {
        // Odd triangles are small, with corners within 60 of the first, and even ones can span the
        // screen.
        const Float2 p = i == 0  ? a
                         : t % 2 ? a + Float2{near(random), near(random)}
                                 : Float2{x(random), y(random)};
        plain.push_back({p, t % 3 == 0 ? Rgba{byte(), byte(), byte(), byte()} : c, {}});
      }
    }
    // A fade over the whole screen.
    const Rgba fade{0, 0, 0, 137};
    // The two halves share the diagonal from (0, 0) to (1280, 720). With alpha 137 a pixel there
    // blended twice would come out darker than its neighbours.
    for (Float2 p : {Float2{0, 0}, Float2{1280, 0}, Float2{1280, 720}, Float2{0, 0},
                     Float2{1280, 720}, Float2{0, 720}})
      plain.push_back({p, fade, {}});

    picture->width = 37;
    picture->height = 23;
    // Straight colours, four bytes per texel. The colour channels peak at 36 * 7 = 252, 22 * 11 =
    // 242 and 126, so they do not wrap; alpha does, with 36 * 22 = 792 becoming 24. The first row
    // and column are fully transparent.
    for (int py = 0; py < picture->height; ++py)
      for (int px = 0; px < picture->width; ++px)
        for (uint8_t c : {static_cast<uint8_t>(px * 7), static_cast<uint8_t>(py * 11),
                          static_cast<uint8_t>(90 + px), static_cast<uint8_t>((px * py) % 256)})
          picture->rgba.push_back(c);
    auto quad = [&](Float2 centre, float degrees, Float2 size, Rgba tint, bool mirrored,
                    const Rgba* corners) {
      const float turn = degrees * 3.14159265f / 180.0f;
      const Float2 ax{std::cos(turn) * size.x, std::sin(turn) * size.x};
      const Float2 ay{-std::sin(turn) * size.y, std::cos(turn) * size.y};
      // Taken before the four corners are added, so that the indices below point at this quad's
      // own vertices.
      const int base = static_cast<int>(pictureVertices.size());
      const Float2 local[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
      const Float2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int i = 0; i < 4; ++i) {
        Float2 u = uv[i];
        // Swaps left and right in the texture only; the corners stay where they are, so the
        // winding does not change.
        if (mirrored) u.x = 1.0f - u.x;
        pictureVertices.push_back(
            {centre + ax * local[i].x + ay * local[i].y, corners ? corners[i] : tint, u});
      }
      for (int i : {0, 1, 2, 0, 2, 3})
        pictureIndices.push_back(base + i);
    };
    const Rgba white{};
    const Rgba gradient[4] = {{255, 0, 0, 255}, {0, 255, 0, 200}, {0, 0, 255, 90}, white};
    quad({300.4f, 200.7f}, 17.0f, {180, 110}, white, false, nullptr);
    quad({700.0f, 300.0f}, 200.0f, {90, 300}, {220, 140, 255, 170}, true, nullptr);
    quad({1000.2f, 500.9f}, 63.0f, {250, 250}, white, false, gradient);
    quad({500.0f, 600.0f}, 0.0f, {120, 80}, {255, 255, 255, 128}, false, nullptr);  // a copy
    quad({1250.0f, 30.0f}, 301.0f, {160, 140}, white, true, nullptr);  // half off the screen
  }
};

// What the device drew before it blended these itself: translucent plain triangles through SDL's
// white texel one at a time, opaque ones filled, and pictures through SDL's geometry call.
FrameImage BlendedBySdl(int width, int height, const BlendScene& scene, const SDL_Rect* clip) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_RenderSetLogicalSize(renderer, kReferenceWidth, kReferenceHeight);
  SDL_SetRenderDrawColor(renderer, kClear.r, kClear.g, kClear.b, 200);
  // The target starts with alpha 200, not 255, so the blending of the target's own alpha is
  // compared too. The test clears the device with the same value.
  SDL_RenderClear(renderer);
  if (clip) SDL_RenderSetClipRect(renderer, clip);
  // One white texel multiplied by the vertex colour gives the vertex colour back, so a plain
  // triangle takes SDL's textured path.
  SDL_Texture* white =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
  const uint32_t texel = 0xffffffffu;
  SDL_UpdateTexture(white, nullptr, &texel, 4);
  SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
  // Used with a stride of 0, so all three corners read this same pair.
  const float zero[2] = {0, 0};
  for (size_t t = 0; t + 2 < scene.plain.size(); t += 3) {
    const RenderVertex* v = &scene.plain[t];
    // A single corner below 255 sends the whole triangle through the white texel.
    const bool opaque = v[0].color.a == 255 && v[1].color.a == 255 && v[2].color.a == 255;
    // Applies to the triangles without a texture; the others follow the blend mode set on `white`.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometryRaw(renderer, opaque ? nullptr : white, &v->position.x, sizeof(RenderVertex),
                          reinterpret_cast<const SDL_Color*>(&v->color), sizeof(RenderVertex),
                          opaque ? nullptr : zero, 0, 3, nullptr, 0, 0);
  }
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_Texture* picture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                        scene.picture->width, scene.picture->height);
  SDL_UpdateTexture(picture, nullptr, scene.picture->rgba.data(), scene.picture->width * 4);
  SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_BLEND);
  // Linear filtering is what the device has to reproduce for turned and stretched pictures.
  SDL_SetTextureScaleMode(picture, SDL_ScaleModeLinear);
  const RenderVertex* v = scene.pictureVertices.data();
  SDL_RenderGeometryRaw(renderer, picture, &v->position.x, sizeof(RenderVertex),
                        reinterpret_cast<const SDL_Color*>(&v->color), sizeof(RenderVertex),
                        &v->uv.x, sizeof(RenderVertex),
                        static_cast<int>(scene.pictureVertices.size()), scene.pictureIndices.data(),
                        static_cast<int>(scene.pictureIndices.size()), sizeof(int));
  SDL_RenderFlush(renderer);
  FrameImage out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row)
    std::memcpy(&out.rgba[static_cast<size_t>(row) * width * 4],
                static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(row) * surface->pitch,
                static_cast<size_t>(width) * 4);
  // Destroying a renderer also frees its textures, so they have to go before it.
  SDL_DestroyTexture(picture);
  SDL_DestroyTexture(white);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return out;
}

TEST(SoftwareRaster, BlendedTrianglesMatchSdlsPixelForPixel) {
  const BlendScene scene;
  std::vector<int> plainIndices(scene.plain.size());
  for (size_t i = 0; i < plainIndices.size(); ++i)
    plainIndices[i] = static_cast<int>(i);
  struct Case {
    const char* name;
    int width;
    int height;
    bool clipped;
  };
  const Case cases[] = {
      {"the reference size", 1280, 720, false},
      {"smaller, letterboxed and clipped", 1000, 700, true},
      {"larger, pillarboxed", 1900, 900, false},
  };
  const SDL_Rect clip{113, 57, 901, 433};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = RenderDevice::CreateHeadless(c.width, c.height);
    ASSERT_TRUE(device);
    // The same colour and alpha with which BlendedBySdl clears.
    device->BeginFrame(kClear.WithAlpha(200));
    if (c.clipped) {
      device->SetClipRect({static_cast<float>(clip.x), static_cast<float>(clip.y),
                           static_cast<float>(clip.w), static_cast<float>(clip.h)});
    }
    // Plain triangles first and pictures second, as in BlendedBySdl. Blending depends on the
    // order, so changing it on one side only would break the match.
    device->DrawTriangles(scene.plain, plainIndices);
    const TextureRef picture = scene.picture;
    device->DrawTriangles(scene.pictureVertices, scene.pictureIndices,
                          device->PictureTexture(picture));
    FrameImage ours;
    ASSERT_TRUE(device->ReadFrame(ours));
    device->EndFrame();
    const FrameImage sdl = BlendedBySdl(c.width, c.height, scene, c.clipped ? &clip : nullptr);
    ASSERT_EQ(ours.rgba.size(), sdl.rgba.size());
    size_t differing = 0;
    // One rounding step of difference in a single channel is enough to count a pixel.
    for (size_t i = 0; i < ours.rgba.size(); i += 4)
      if (std::memcmp(&ours.rgba[i], &sdl.rgba[i], 4) != 0) ++differing;
    EXPECT_EQ(differing, 0u);
  }
}
}  // namespace
