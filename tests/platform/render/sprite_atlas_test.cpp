#include "platform/render/sprite_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/sprites.h"

namespace {
// A small sprite with what the game's recipes use: a gradient body, outlines, a translucent
// part, thin strokes and curves.
constexpr const char* kRecipes = R"({
  "badge": {"size": [1.2, 1.0], "shapes": [
    {"kind": "box", "size": [1.1, 0.9], "radius": 0.15, "rotation": 8,
     "fill": {"linear": ["#2a6f3a", "#9ad46a"], "angle": 90},
     "outline": {"color": "#1b2430", "width": 0.05}},
    {"kind": "circle", "center": [0.2, 0.1], "radius": 0.22, "fill": "#f2c14ecc",
     "outline": {"color": "#5a3b12", "width": 0.03}},
    {"kind": "polyline", "points": [[-0.45, -0.3], [-0.1, 0.25], [0.3, -0.35]], "width": 0.04,
     "color": "#ffffff"}]},
  "large": {"size": [12, 9], "shapes": [{"kind": "box", "size": [12, 9], "fill": "#336699"}]}
})";

struct Frames {
  std::unique_ptr<RenderDevice> triangles = RenderDevice::CreateHeadless();
  std::unique_ptr<RenderDevice> atlas = RenderDevice::CreateHeadless();
  SpriteLibrary library;

  Frames() {
    triangles->SetAtlasEnabled(false);
    EXPECT_TRUE(library.LoadFromText(kRecipes, "atlas_test.json"));
  }

  static void Draw(RenderDevice& device, const Mesh& mesh, const Affine2& map, Rgba tint,
                   FrameImage& out) {
    device.BeginFrame({90, 140, 200, 255});
    TriangleBatch batch;
    RenderContext ctx{device, Affine2::Identity(), batch, RenderPass::World};
    ctx.DrawMesh(mesh, map, tint);
    ctx.Flush();
    device.ReadFrame(out);
    device.EndFrame();
  }
};

// How far apart two frames are: the mean difference per channel, and the share of pixels that
// differ by more than a quarter of the range in some channel.
struct Difference {
  double mean = 0.0;
  double farShare = 0.0;
};

Difference Compare(const FrameImage& a, const FrameImage& b) {
  Difference d;
  size_t far = 0;
  const size_t pixels = static_cast<size_t>(a.width) * static_cast<size_t>(a.height);
  for (size_t i = 0; i < pixels; ++i) {
    int most = 0;
    for (int c = 0; c < 3; ++c) {
      const int delta = std::abs(a.rgba[i * 4 + c] - b.rgba[i * 4 + c]);
      d.mean += delta;
      most = std::max(most, delta);
    }
    if (most > 64) ++far;
  }
  d.mean /= static_cast<double>(pixels) * 3.0;
  d.farShare = static_cast<double>(far) / static_cast<double>(pixels);
  return d;
}

TEST(SpriteAtlas, AQuadLooksLikeTheTrianglesItStandsFor) {
  Frames frames;
  ASSERT_TRUE(frames.triangles && frames.atlas);
  const Mesh& badge = frames.library.Find("badge")->mesh;
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  struct Case {
    const char* name;
    SpritePlacement at;
    // Of the 1280 x 720 frame; the badge covers about 0.5 % of it. SDL's rasteriser drops the
    // fractions of vertex positions, so some edge pixels of the triangles sit a pixel off.
    double farShare;
  };
  SpritePlacement tinted;
  tinted.tint = {255, 120, 120, 160};
  const Case cases[] = {
      {"upright, on whole pixels", {}, 0.0001},
      {"upright, between pixels", {{0.3f / 60.0f, 0.45f / 60.0f}}, 0.0003},
      {"turned", {{}, 33.0f}, 0.0003},
      {"mirrored", {{}, 0.0f, {1.0f, 1.0f}, true, true}, 0.0001},
      {"stretched and turned", {{}, -70.0f, {1.6f, 0.7f}}, 0.0004},
      {"tinted and see-through", tinted, 0.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameImage expected;
    FrameImage actual;
    const Affine2 map = camera * SpriteToWorld(c.at);
    Frames::Draw(*frames.triangles, badge, map, c.at.tint, expected);
    Frames::Draw(*frames.atlas, badge, map, c.at.tint, actual);
    EXPECT_GT(frames.atlas->Atlas()->PictureCount(), 0u);
    const Difference d = Compare(expected, actual);
    EXPECT_LT(d.mean, 0.05);
    EXPECT_LE(d.farShare, c.farShare);
  }
}

TEST(SpriteAtlas, PaintsEachMeshOncePerSizeAndKeepsWhatItCannotHoldAsTriangles) {
  Frames frames;
  ASSERT_TRUE(frames.atlas);
  SpriteAtlas& atlas = *frames.atlas->Atlas();
  const Mesh& badge = frames.library.Find("badge")->mesh;
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  SpriteAtlas::Quad quad;
  struct Step {
    const char* name;
    const Mesh* mesh;
    SpritePlacement at;
    bool quad;
    int64_t painted;  // pictures painted so far
  };
  const Mesh large = frames.library.Find("large")->mesh;
  Mesh byHand = badge;
  byHand.id = 0;
  const Step steps[] = {
      {"first sight", &badge, {}, true, 1},
      {"moved and turned: the same picture", &badge, {{2.0f, 1.0f}, 45.0f}, true, 1},
      {"half a percent larger: the same picture", &badge, {{}, 0.0f, {1.005f, 1.005f}}, true, 1},
      {"larger: a new picture", &badge, {{}, 0.0f, {1.5f, 1.5f}}, true, 2},
      {"the first size again", &badge, {}, true, 2},
      {"a backdrop-sized mesh", &large, {}, false, 2},
      {"a mesh without an id", &byHand, {}, false, 2},
  };
  frames.atlas->BeginFrame({0, 0, 0, 255});
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(atlas.Place(*s.mesh, camera * SpriteToWorld(s.at), {}, 1.0f, quad), s.quad);
    EXPECT_EQ(atlas.PaintedCount(), s.painted);
  }
  frames.atlas->EndFrame();
  EXPECT_EQ(atlas.PictureCount(), 2u);
  // A new output scale drops the pictures; the next frame paints again.
  atlas.BeginFrame(2.0f);
  EXPECT_EQ(atlas.PictureCount(), 0u);
  EXPECT_TRUE(atlas.Place(badge, camera, {}, 1.0f, quad));
  EXPECT_EQ(atlas.PaintedCount(), 3);
}

TEST(SpriteAtlas, QuadsAndTrianglesPaintInTheOrderTheyWereDrawn) {
  Frames frames;
  ASSERT_TRUE(frames.atlas);
  RenderDevice& device = *frames.atlas;
  const Mesh& badge = frames.library.Find("badge")->mesh;
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  device.BeginFrame({0, 0, 0, 255});
  TriangleBatch batch;
  RenderContext ctx{device, Affine2::Identity(), batch, RenderPass::World};
  // A red square over the badge's left part, then the badge again further right over it.
  ctx.DrawMesh(badge, camera, {});
  TriangleBatch& plain = ctx.Triangles();
  const Rgba red{255, 0, 0, 255};
  for (Float2 p : {Float2{600, 300}, Float2{660, 300}, Float2{660, 420}, Float2{600, 420}})
    plain.vertices.push_back({p, red, {}});
  for (int i : {0, 1, 2, 0, 2, 3})
    plain.indices.push_back(i);
  ctx.DrawMesh(badge, camera * Affine2::Translate({0.5f, 0.0f}), {});
  ctx.Flush();
  FrameImage frame;
  ASSERT_TRUE(device.ReadFrame(frame));
  device.EndFrame();
  // The square covers the first badge; the second badge's body covers the square.
  EXPECT_EQ(frame.At(615, 350), red);
  const Rgba over = frame.At(655, 340);
  EXPECT_NE(over, red);
  EXPECT_GT(over.g, over.r);
}
}  // namespace
