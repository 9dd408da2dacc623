/*
 * Builds small scenes from JSON templates in a headless game and checks what reaches the pixels:
 * how the camera maps screen to world, which drawable covers which, when a frame is drawn or
 * skipped, and how sprites, terrain and text come out. A typical test starts a GameHarness, spawns
 * a camera and objects through Spawn, takes a snapshot and compares single pixels with Near, while
 * Str prints the colour found on a failure. Tests of world drawables spawn a camera as well,
 * because without a main camera the world is not drawn. At the camera's default size one world
 * unit is 60 pixels, so the world origin lies at pixel (640, 360) and image rows grow downwards.
 */
#include "platform/render/render_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>

#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/terrain_piece.h"
#include "platform/render/text_mesh.h"
#include "support/harness.h"

namespace {
// Each of red, green and blue may differ by up to `tolerance`, the limit included. Alpha plays no
// part in the comparison.
bool Near(Rgba a, Rgba b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Str(Rgba c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Returns null when the template could not be made, so tests that go on to use the object assert
// on it first or rely on their JSON being valid.
GameObject* Spawn(const std::string& json) {
  const Template* t = TestTemplate(json);
  return t ? Instantiate(t) : nullptr;
}

// `extra` is pasted inside the Camera component, straight after the backgroundColor value, so it
// must begin with a comma, as in `, "orthographicSize": 4`.
void SpawnCamera(const std::string& extra = "") {
  Spawn(R"({"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
            "components": [{"type": "Camera", "backgroundColor": "#ffffff")" +
        extra + "}]}");
}

// A 2 x 2 world-unit square of one colour centred on the origin.
std::string Square(const std::string& color, int layer, int order) {
  // At 60 pixels per unit the square covers columns 580 to 700 and rows 300 to 420, which is why
  // tests probe (640, 360) for it and (100, 100) for the background.
  return R"({"name": "Square", "components": [{"type": "TerrainPiece", "color": ")" + color +
         R"(", "points": [[-1, -1], [1, -1], [1, 1], [-1, 1]], "sortingLayer": )" +
         std::to_string(layer) + ", \"sortingOrder\": " + std::to_string(order) + "}]}";
}
}  // namespace

TEST(Camera, TheViewFollowsTheScreensShapeBetweenFourThirdsAndTwentyOneNinths) {
  struct Case {
    int width, height;
    int referenceWidth;
    Vector2 centre, bottomLeft, topRight;  // screen pixels of the reference view's corners
  };
  // The corners are those of the scaled view centred on the screen. For 3200 x 1080 the view is
  // 1680 * 1.5 = 2520 wide, which leaves (3200 - 2520) / 2 = 340 on each side, so it runs from 340
  // to 2860.
  const Case cases[] = {
      {1280, 720, 1280, {640, 360}, {0, 0}, {1280, 720}},
      // 20:9: the view is 1600 wide and fills the screen (scale 1.5), no bars.
      {2400, 1080, 1600, {1200, 540}, {0, 0}, {2400, 1080}},
      // 4:3 tablet: 960 wide, no bars.
      {2048, 1536, 960, {1024, 768}, {0, 0}, {2048, 1536}},
      // Narrower than 4:3 (a square): the view stops at 4:3, bars above and below (scale
      // 1000 / 960, view 1000 x 750).
      {1000, 1000, 960, {500, 500}, {0, 125}, {1000, 875}},
      // Wider than 21:9: the view stops at 21:9 (1680), bars left and right (scale 1.5).
      {3200, 1080, 1680, {1600, 540}, {340, 0}, {2860, 1080}},
  };
  for (const Case& c : cases) {
    GameHarness game;
    SpawnCamera(R"(, "orthographicSize": 4)");
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    // Off the origin on purpose: a conversion that left out the camera's position would miss all
    // three points by (2, -1).
    cam->transform()->SetPosition({2, -1, -10});
    // The size changes after the camera exists, so the view has to follow the screen and cannot be
    // fixed when the camera is made.
    Screen::SetResolution(c.width, c.height, false);
    EXPECT_EQ(Screen::width(), c.width);
    EXPECT_EQ(Screen::referenceWidth(), c.referenceWidth) << c.width << "x" << c.height;
    // The same height of world on 16:9 and wider, the sides widening with the view; narrower
    // screens keep the 16:9 width of world and see more above and below.
    const float narrow = std::max(1.0f, 1280.0f / c.referenceWidth);
    // For the 4:3 case narrow is 1280 / 960 = 1.333, so halfHeight is 5.333 and halfWidth 5.333 *
    // 960 / 720 = 7.111, the same width as 16:9 has with 4 * 1280 / 720. For 20:9 narrow stays 1
    // and halfWidth grows to 8.889.
    const float halfHeight = 4.0f * narrow;
    const float halfWidth = halfHeight * c.referenceWidth / 720.0f;
    const struct {
      Vector2 screen;
      Vector2 world;
    } points[] = {{c.centre, {2, -1}},
                  {c.bottomLeft, {2 - halfWidth, -1 - halfHeight}},
                  {c.topRight, {2 + halfWidth, -1 + halfHeight}}};
    for (auto& p : points) {
      // Screen y grows upwards here: the bottom left corner has the smaller y in both spaces,
      // unlike the rows of a FrameImage.
      const Vector3 w = cam->ScreenToWorldPoint({p.screen.x, p.screen.y, 0});
      EXPECT_NEAR(w.x, p.world.x, 1e-3) << c.width << "x" << c.height;
      EXPECT_NEAR(w.y, p.world.y, 1e-3) << c.width << "x" << c.height;
      const Vector3 back = cam->WorldToScreenPoint({p.world.x, p.world.y, 0});
      EXPECT_NEAR(back.x, p.screen.x, 1e-2);
      EXPECT_NEAR(back.y, p.screen.y, 1e-2);
      // The z that comes back is the distance in front of the camera: the point is at z 0 and the
      // camera at -10.
      EXPECT_NEAR(back.z, 10, 1e-6);
    }
  }
}

TEST(Camera, MainIsTheEnabledCameraTaggedMainCamera) {
  GameHarness game;
  EXPECT_EQ(Camera::main(), nullptr);
  Spawn(R"({"name": "Other", "components": [{"type": "Camera"}]})");
  EXPECT_EQ(Camera::main(), nullptr);
  SpawnCamera();
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // Enabled again first, so that the null at the end can only come from the destruction and not
  // from the camera being off.
  cam->SetEnabled(true);
  Destroy(cam->gameObject());
  // A whole frame passes before the check, so the test does not settle whether main() already
  // changes at the Destroy call itself.
  game.Frame();
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RenderSystem, HigherSortingPaintsOver) {
  struct Case {
    const char* name;
    int firstLayer, firstOrder, secondLayer, secondOrder;
    Rgba expected;  // the first square is red, the second blue
  };
  const Rgba red{255, 0, 0, 255};
  const Rgba blue{0, 0, 255, 255};
  // In the two cases that expect red, red is made first, so creation order alone would give blue;
  // they pass only if the sorting values decide. In the third, layer 1 beats layer 0 although its
  // order is -5 against 9.
  const Case cases[] = {
      {"higher order made first", 0, 5, 0, 1, red},
      {"higher order made last", 0, 1, 0, 5, blue},
      {"layer wins over order", 1, -5, 0, 9, red},
      {"equals: the later one on top", 0, 0, 0, 0, blue},
  };
  for (const Case& c : cases) {
    GameHarness game;
    SpawnCamera();
    Spawn(Square("#ff0000", c.firstLayer, c.firstOrder));
    Spawn(Square("#0000ff", c.secondLayer, c.secondOrder));
    const FrameImage frame = game.Snapshot();
    ASSERT_EQ(frame.width, 1280);
    EXPECT_TRUE(Near(frame.At(640, 360), c.expected)) << c.name << ": " << Str(frame.At(640, 360));
    // Outside the squares: the camera's background.
    EXPECT_TRUE(Near(frame.At(100, 100), {255, 255, 255, 255})) << c.name;
  }
}

TEST(RenderSystem, ADrawableSwitchedOffAndOnKeepsItsPlace) {
  GameHarness game;
  SpawnCamera();
  GameObject* red = Spawn(Square("#ff0000", 0, 0));
  Spawn(Square("#0000ff", 0, 0));
  red->GetComponent<TerrainPiece>()->SetEnabled(false);
  EXPECT_TRUE(Near(game.Snapshot().At(640, 360), {0, 0, 255, 255}));
  // Both squares have layer 0 and order 0, so the later one, blue, is on top. If red were added
  // anew at the end of the list when it came back, it would cover blue.
  red->GetComponent<TerrainPiece>()->SetEnabled(true);
  EXPECT_TRUE(Near(game.Snapshot().At(640, 360), {0, 0, 255, 255}));
  // The same rule for the whole object, switched off and on with no frame drawn in between.
  red->SetActive(false);
  red->SetActive(true);
  EXPECT_TRUE(Near(game.Snapshot().At(640, 360), {0, 0, 255, 255}));
}

TEST(RenderSystem, BarsOfAnotherScreenShapeKeepTheLetterboxColour) {
  GameHarness game;
  SpawnCamera();
  // The scale is 1000 / 1280 = 0.78125, so the view covers rows 218.75 to 781.25: rows 100 and 900
  // are in the bars, row 500 is in the view.
  auto device = RenderDevice::CreateHeadless(1000, 1000);  // the view is 1000 x 562.5, centred
  ASSERT_NE(device, nullptr);
  RenderSystem& render = game.engine().GetSystem<RenderSystem>();
  render.SetDevice(device.get());
  render.RenderFrame();
  // The device is a local that dies before the harness does, so it is detached first and the
  // render system keeps no pointer to it. Its last frame can still be read.
  render.SetDevice(nullptr);
  FrameImage frame;
  ASSERT_TRUE(device->ReadFrame(frame));
  EXPECT_TRUE(Near(frame.At(500, 100), render.letterboxColor)) << Str(frame.At(500, 100));
  EXPECT_TRUE(Near(frame.At(500, 900), render.letterboxColor)) << Str(frame.At(500, 900));
  EXPECT_TRUE(Near(frame.At(500, 500), {255, 255, 255, 255})) << Str(frame.At(500, 500));
}

TEST(RenderSystem, WithoutAMainCameraOnlyTheScreenPassDraws) {
  GameHarness game;
  Spawn(Square("#ff0000", 0, 0));
  RenderSystem& render = game.engine().GetSystem<RenderSystem>();
  const FrameImage frame = game.Snapshot();
  // The red square is in the scene at this very pixel, yet the clear colour shows.
  EXPECT_TRUE(Near(frame.At(640, 360), render.clearColor));
}

TEST(RenderSystem, HeadlessFramesAreDrawnOnlyWhenAskedOrEveryFrame) {
  GameHarness game;
  RenderSystem& render = game.engine().GetSystem<RenderSystem>();
  game.Frames(3);
  EXPECT_EQ(render.framesDrawn(), 0) << "no device, nothing drawn";
  game.AttachRenderDevice();
  game.Frames(2);
  EXPECT_EQ(render.framesDrawn(), 2);
  render.SetRenderEveryFrame(false);
  game.Frames(2);
  EXPECT_EQ(render.framesDrawn(), 2);
  // A direct call draws even while drawing every frame is switched off.
  render.RenderFrame();
  EXPECT_EQ(render.framesDrawn(), 3);
}

TEST(RenderSystem, AStillPictureIsNotDrawnAgainUntilSomethingChanges) {
  GameHarness game;
  SpawnCamera();
  GameObject* red = Spawn(Square("#ff0000", 0, 0));
  RenderSystem& render = game.engine().GetSystem<RenderSystem>();
  RenderDevice& device = game.AttachRenderDevice();
  render.SetSkipUnchanged(true);
  game.Frames(5);
  // The first frame, and the second, which shows the picture has been still.
  EXPECT_EQ(render.framesDrawn(), 2);
  // Five frames in all: two drawn and three skipped.
  EXPECT_EQ(render.framesSkipped(), 3);

  red->transform()->SetLocalPosition({1.0f, 0.0f, 0.0f});
  game.Frame();
  EXPECT_EQ(render.framesDrawn(), 3) << "a moved square is drawn at once";
  FrameImage frame;
  ASSERT_TRUE(device.ReadFrame(frame));
  // One unit is 60 pixels, so the square now covers columns 640 to 760. Column 730 was outside it
  // before the move, when it ended at 700.
  EXPECT_TRUE(Near(frame.At(730, 360), {255, 0, 0, 255})) << Str(frame.At(730, 360));
  game.Frames(3);
  // One frame shows it is still again; the other two are not drawn.
  const int64_t drawn = render.framesDrawn();
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(render.framesSkipped(), 5);

  // Nothing in the scene has changed here, so only the device's own request can cause this draw;
  // drawing then clears that request.
  device.Invalidate();
  game.Frame();
  EXPECT_EQ(render.framesDrawn(), drawn + 1) << "a window that lost its pixels is drawn";
  EXPECT_FALSE(device.NeedsRedraw());
  ASSERT_TRUE(device.ReadFrame(frame));
  EXPECT_TRUE(Near(frame.At(730, 360), {255, 0, 0, 255})) << Str(frame.At(730, 360));
}

TEST(SpriteRenderer, DrawsItsSpriteTintedFlippedAndSorted) {
  GameHarness game;
  SpawnCamera();
  // The sky sprite is a vertical gradient: light at the bottom, deep blue at the top.
  GameObject* sky = Spawn(R"({"name": "Sky", "components": [{"type": "SpriteRenderer",
                               "sprite": "sky"}]})");
  ASSERT_NE(sky, nullptr);
  FrameImage frame = game.Snapshot();
  const Rgba top = frame.At(100, 10);
  const Rgba bottom = frame.At(100, 710);
  EXPECT_GT(bottom.r, top.r + 60) << Str(top) << " " << Str(bottom);

  auto* renderer = sky->GetComponent<SpriteRenderer>();
  renderer->flipY = true;
  frame = game.Snapshot();
  // Turned over, row 10 shows what was near row 710. The two do not mirror each other exactly, and
  // the tolerance is 6 instead of the usual 3.
  EXPECT_TRUE(Near(frame.At(100, 10), bottom, 6)) << Str(frame.At(100, 10));
  renderer->flipY = false;

  // The tint multiplies each channel, so green becomes 0 while red keeps the sprite's value. Row
  // 710 is the light end again because flipY was reset.
  renderer->color = Color{1, 0, 0, 1};  // only the red channel survives
  frame = game.Snapshot();
  EXPECT_EQ(frame.At(100, 710).g, 0);
  EXPECT_GT(frame.At(100, 710).r, 150);

  // The colour is back to white, so alpha 0 alone hides the sprite and leaves the camera's
  // background.
  renderer->color = Color{1, 1, 1, 0};
  EXPECT_TRUE(Near(game.Snapshot().At(100, 710), {255, 255, 255, 255}));
}

TEST(SpriteRenderer, UnknownSpriteNamesFailTheLoad) {
  GameHarness game;
  const std::string error =
      TemplateError(R"({"components": [{"type": "SpriteRenderer", "sprite": "no_such_sprite"}]})");
  // The message must name the file, the path to the field inside it and the rejected value.
  EXPECT_NE(error.find("test.json"), std::string::npos) << error;
  EXPECT_NE(error.find("/components/0/sprite"), std::string::npos) << error;
  EXPECT_NE(error.find("unknown sprite 'no_such_sprite'"), std::string::npos) << error;
  EXPECT_NE(TemplateError(R"({"components": [{"type": "SpriteRenderer", "sprite": 3}]})"), "");
  EXPECT_EQ(TemplateError(R"({"components": [{"type": "SpriteRenderer", "sprite": "coin",
                                              "flipX": true, "enabled": false,
                                              "color": [1, 1, 1, 0.5]}]})"),
            "");
}

TEST(TerrainPiece, FillsItsPolygonWithAGradientAndGrowsGrassOnTop) {
  GameHarness game;
  SpawnCamera();
  // 8 x 4 units: y from -3 to 1, x from -4 to 4.
  Spawn(R"({"name": "Ground", "components": [{"type": "TerrainPiece",
             "points": [[-4, -3], [4, -3], [4, 1], [-4, 1]], "gradient": true,
             "color": "#ff0000", "bottomColor": "#0000ff", "grass": true,
             "grassColor": "#00ff00", "grassDepth": 0.5}]})");
  const FrameImage frame = game.Snapshot();
  // World y 1 is reference y 300; grass reaches 30 pixels down.
  EXPECT_TRUE(Near(frame.At(640, 310), {0, 255, 0, 255})) << Str(frame.At(640, 310));
  // Below the grass, which ends at row 330. A quarter of the way from red to blue is roughly (191,
  // 0, 64).
  const Rgba high = frame.At(640, 360);  // world y 0: a quarter of the way down
  const Rgba low = frame.At(640, 530);   // world y -2.83: near the bottom
  EXPECT_GT(high.r, high.b) << Str(high);
  EXPECT_GT(low.b, low.r) << Str(low);
  // The polygon's bottom at y -3 is row 540 and its left side at x -4 is column 400, so row 600
  // and column 300 are both outside.
  EXPECT_TRUE(Near(frame.At(640, 600), {255, 255, 255, 255})) << "below the polygon";
  EXPECT_TRUE(Near(frame.At(300, 360), {255, 255, 255, 255})) << "left of the polygon";
}

TEST(TextMesh, DrawsTextAtItsAnchorInWorldUnits) {
  GameHarness game;
  SpawnCamera();
  // Anchored at its left middle on the world origin: ink right of the centre, none left.
  GameObject* label = Spawn(R"({"name": "Label", "components": [{"type": "TextMesh",
      "text": "HELLO", "color": "#000000", "characterSize": 1.0, "anchor": "MiddleLeft",
      "alignment": "Left"}]})");
  ASSERT_NE(label, nullptr);
  // Counts dark pixels in rows 300 to 419 and columns x0 up to but not including x1. The
  // background is white, so what it counts is ink.
  auto dark = [](const FrameImage& f, int x0, int x1) {
    int n = 0;
    for (int y = 300; y < 420; ++y)
      for (int x = x0; x < x1; ++x)
        n += f.At(x, y).r < 100;
    return n;
  };
  FrameImage frame = game.Snapshot();
  EXPECT_GT(dark(frame, 640, 900), 200);
  // Stops at column 636, four short of the anchor at 640, which leaves room for a glyph's soft
  // edge.
  EXPECT_EQ(dark(frame, 380, 636), 0);
  // Scaled to nothing it draws nothing; a bad anchor name fails the load.
  label->transform()->SetLocalScale({0, 0, 1});
  frame = game.Snapshot();
  EXPECT_EQ(dark(frame, 380, 900), 0);
  EXPECT_NE(TemplateError(R"({"components": [{"type": "TextMesh", "anchor": "Middle"}]})")
                .find("unknown value 'Middle'"),
            std::string::npos);
}

TEST(StartScene, ScreenshotShowsTheSceneAtTheReferenceSize) {
  GameHarness game({.scene = 0});
  game.Frame();  // the loading screen shows from its first frame
  const FrameImage frame = game.Snapshot();
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  std::set<uint32_t> colours;
  for (int y = 0; y < 720; y += 8)
    for (int x = 0; x < 1280; x += 8) {
      const Rgba c = frame.At(x, y);
      // Packs red, green and blue into one number as a key for the set. Every eighth pixel both
      // ways gives 160 x 90 = 14400 samples.
      colours.insert(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
    }
  EXPECT_GT(colours.size(), 100u) << "a drawn scene has many colours";
  // Sky above, earth below.
  const Rgba sky = frame.At(20, 20);
  const Rgba earth = frame.At(20, 700);
  // Compares channels with each other instead of with fixed colours, so the exact shades of the
  // scene may change.
  EXPECT_GT(sky.b, sky.r) << Str(sky);
  EXPECT_GT(earth.r, earth.b) << Str(earth);
}
