/*
 * Draws known shapes, sprites and text through headless devices and real windows, then reads the
 * frames back and checks pixels, and round-trips images through the PNG writer. Geometry is given
 * in 1280 x 720 reference pixels, while a frame that is read back is in output pixels, so sample
 * points depend on the output scale. Drawing goes between BeginFrame and EndFrame, and reading
 * works before EndFrame; the window test asks for frames to be kept before it reads after
 * EndFrame. Tests that need a real window skip themselves when DISPLAY is unset.
 */
#include "platform/render/render_device.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/render/png_file.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_sheet.h"
#include "platform/render/sprites.h"

namespace {
// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value means the variable is unset. The old value is copied before the change, because
  // the pointer from getenv may not survive a call to setenv.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Runs on an early return from a failed ASSERT too, so later tests in the process see the
  // environment they expect.
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }
  // A copy would restore the variable a second time, perhaps while another object still relies on
  // its own setting.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  // Empty when the variable was not set at all, which differs from being set to an empty string:
  // the destructor then unsets it.
  std::optional<std::string> m_old;
};

// Corners go clockwise from the top left. Indices count from the vertices already in the batch, so
// base is taken before any are added: a second quad starts at 4 and gets 4, 5, 6, 4, 6, 7.
void AddQuad(TriangleBatch& batch, float x, float y, float w, float h, Rgba color) {
  const int base = static_cast<int>(batch.vertices.size());
  for (Float2 p : {Float2{x, y}, Float2{x + w, y}, Float2{x + w, y + h}, Float2{x, y + h}}) {
    batch.vertices.push_back({p, color, {}});
  }
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

bool Near(Rgba a, Rgba b, int tolerance = 2) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

TEST(RenderDevice, HeadlessNeedsNoDisplayAndPaintsInReferencePixels) {
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  auto device = RenderDevice::CreateHeadless();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsHeadless());
  EXPECT_EQ(device->OutputWidth(), 1280);
  EXPECT_EQ(device->OutputHeight(), 720);

  // Opaque and translucent triangles, interleaved, take different paths through SDL's software
  // rasteriser; both must paint in order and blend right.
  TriangleBatch batch;
  // Red covers x 100 to 300, blue overlaps its lower right, and green sits on red above the blue.
  // At (250, 180) blue's alpha of 128 leaves 255 * 127 / 255 = 127 of the red and adds 128 of
  // blue.
  AddQuad(batch, 100, 100, 200, 100, {255, 0, 0, 255});
  AddQuad(batch, 200, 150, 200, 100, {0, 0, 255, 128});
  AddQuad(batch, 250, 120, 20, 20, {0, 255, 0, 255});
  device->BeginFrame({255, 255, 255, 255});
  device->DrawBatch(batch);
  device->EndFrame();

  FrameImage frame;
  ASSERT_TRUE(device->ReadFrame(frame));
  ASSERT_EQ(frame.width, 1280);
  ASSERT_EQ(frame.height, 720);
  EXPECT_EQ(frame.At(10, 10), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(frame.At(150, 120), (Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(Near(frame.At(250, 180), {127, 0, 128, 255})) << "blue over red, half alpha";
  EXPECT_TRUE(Near(frame.At(350, 220), {127, 127, 255, 255})) << "blue over white, half alpha";
  EXPECT_EQ(frame.At(260, 130), (Rgba{0, 255, 0, 255})) << "later triangles cover earlier";
}

TEST(RenderDevice, FilledShapesHaveNoSeamsInside) {
  // Two triangles making an axis-aligned rectangle (as a tessellated disc or box often holds)
  // sit on a third one. SDL's software renderer redraws such a pair as a rect with other edge
  // rounding than its triangles, which left pixel-wide seams along the shared edge.
  auto device = RenderDevice::CreateHeadless();
  ASSERT_NE(device, nullptr);
  // The fractions move the edges through different positions within a pixel, since rounding
  // trouble may show at some and not at others.
  for (float offset : {0.0f, 0.25f, 0.5f, 0.75f, 0.9f}) {
    SCOPED_TRACE(testing::Message() << "offset " << offset);
    const float x0 = 600.3f + offset;
    const float x1 = 700.6f + offset;
    const float y0 = 300.2f + offset;
    const float y1 = 340.5f + offset;
    const Rgba fill{200, 40, 40, 255};
    TriangleBatch batch;
    // Vertices 0 to 3 are the rectangle's corners, 4 is a point below its bottom edge and 5 a
    // point left of its left edge.
    for (Float2 p : {Float2{x0, y0}, Float2{x1, y0}, Float2{x1, y1}, Float2{x0, y1},
                     Float2{(x0 + x1) * 0.5f, y1 + 60.0f}, Float2{x0 - 40.0f, (y0 + y1) * 0.5f}}) {
      batch.vertices.push_back({p, fill, {}});
    }
    // Two triangles fill the rectangle, then 3, 2, 4 hangs from its bottom edge and 5, 0, 3 from
    // its left. All share one colour, so any other colour near a shared edge is a gap.
    batch.indices = {0, 1, 2, 0, 2, 3, 3, 2, 4, 5, 0, 3};
    device->BeginFrame({255, 255, 255, 255});
    device->DrawBatch(batch);
    device->EndFrame();
    FrameImage frame;
    ASSERT_TRUE(device->ReadFrame(frame));
    int gaps = 0;
    // Along the shared bottom edge and the shared left edge.
    for (int x = static_cast<int>(x0) + 20; x < static_cast<int>(x1) - 20; ++x) {
      for (int y = static_cast<int>(y1) - 2; y <= static_cast<int>(y1) + 2; ++y) {
        gaps += frame.At(x, y) != fill;
      }
    }
    for (int y = static_cast<int>(y0) + 12; y < static_cast<int>(y1) - 12; ++y) {
      for (int x = static_cast<int>(x0) - 2; x <= static_cast<int>(x0) + 2; ++x) {
        gaps += frame.At(x, y) != fill;
      }
    }
    EXPECT_EQ(gaps, 0);
  }
}

TEST(RenderDevice, ALargerHeadlessOutputStillTakesReferencePixels) {
  auto device = RenderDevice::CreateHeadless(2560, 1440);
  ASSERT_NE(device, nullptr);
  EXPECT_FLOAT_EQ(device->OutputScale(), 2.0f);
  TriangleBatch batch;
  AddQuad(batch, 640, 360, 640, 360, {0, 0, 0, 255});  // the bottom-right quarter
  device->BeginFrame({255, 255, 255, 255});
  device->DrawBatch(batch);
  FrameImage frame;
  ASSERT_TRUE(device->ReadFrame(frame));
  EXPECT_EQ(frame.width, 2560);
  // The quad's corner at (640, 360) lands on output pixel (1280, 720), and these two samples lie
  // ten pixels either side of it.
  EXPECT_EQ(frame.At(1270, 710), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(frame.At(1290, 730), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(frame.At(2550, 1430), (Rgba{0, 0, 0, 255}));
  device->EndFrame();
}

TEST(RenderDevice, ClipRectLimitsDrawingUntilCleared) {
  auto device = RenderDevice::CreateHeadless();
  ASSERT_NE(device, nullptr);
  TriangleBatch all;
  AddQuad(all, 0, 0, 1280, 720, {0, 0, 0, 255});
  device->BeginFrame({255, 255, 255, 255});
  // The clip covers pixels 100 to 149 both ways, so 99 and 150 must stay white though the quad
  // fills the screen. The corner quad, drawn after the clip is cleared, lies wholly outside it.
  device->SetClipRect({100, 100, 50, 50});
  device->DrawBatch(all);
  device->ClearClipRect();
  TriangleBatch corner;
  AddQuad(corner, 1200, 650, 80, 70, {0, 0, 255, 255});
  device->DrawBatch(corner);
  device->EndFrame();
  FrameImage frame;
  ASSERT_TRUE(device->ReadFrame(frame));
  EXPECT_EQ(frame.At(120, 120), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(frame.At(99, 120), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(frame.At(150, 120), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(frame.At(640, 360), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(frame.At(1250, 700), (Rgba{0, 0, 255, 255}));
}

TEST(RenderDevice, AHeadlessScreenshotOfSpritesIsAFullSizePng) {
  SpriteLibrary library;
  ASSERT_TRUE(library.LoadDefault());
  auto device = RenderDevice::CreateHeadless();
  ASSERT_NE(device, nullptr);
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  TriangleBatch batch;
  // Later sprites cover earlier ones, so the sky has to come first.
  AppendSprite(*library.Find("sky"), {}, camera, batch);
  AppendSprite(*library.Find("ground"), {{0.0f, -5.0f}}, camera, batch);
  AppendSprite(*library.Find("box_wood"), {{-3.0f, -3.6f}}, camera, batch);
  AppendSprite(*library.Find("enemy_head"), {{3.0f, 0.0f}}, camera, batch);
  device->BeginFrame({0, 0, 0, 255});
  device->DrawBatch(batch);
  TextStyle title;
  title.size = 32;
  title.bold = true;
  title.align = TextAlign::Center;
  device->DrawText("Level 1", {640, 40}, title);
  device->EndFrame();

  const auto file = std::filesystem::path(testing::TempDir()) / "render_device_screenshot.png";
  ASSERT_TRUE(device->SavePng(file));
  // SDL_image decodes the file, so the check does not rest on the code that wrote it.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> png(IMG_Load(file.c_str()), SDL_FreeSurface);
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 1280);
  EXPECT_EQ(png->h, 720);

  FrameImage frame;
  ASSERT_TRUE(device->ReadFrame(frame));
  std::set<uint32_t> colours;
  for (int y = 0; y < frame.height; y += 4) {
    // Every fourth pixel both ways is plenty to count colours; each is packed into 24 bits,
    // without alpha.
    for (int x = 0; x < frame.width; x += 4) {
      const Rgba c = frame.At(x, y);
      colours.insert((c.r << 16) | (c.g << 8) | c.b);
    }
  }
  EXPECT_GT(colours.size(), 100u) << "a sky gradient, grass, earth, wood and a face";
  // The crate's centre shows its wood, the sky above it is blue-ish, the earth below brown.
  const Rgba crate = frame.At(640 - 180, 360 + 216);
  EXPECT_GT(crate.r, crate.b + 60);
  const Rgba sky = frame.At(640, 200);
  EXPECT_GT(sky.b, sky.r);
  std::filesystem::remove(file);
}

TEST(RenderDevice, TheSpriteSheetShowsEverySpriteOnPages) {
  SpriteLibrary library;
  ASSERT_TRUE(library.LoadDefault());
  auto device = RenderDevice::CreateHeadless();
  ASSERT_NE(device, nullptr);
  // GRENADIER_SPRITE_SHEET=/some/dir/sheet keeps the pages for looking at the art.
  const char* keep = std::getenv("GRENADIER_SPRITE_SHEET");
  const std::filesystem::path stem =
      keep ? std::filesystem::path(keep)
           : std::filesystem::path(testing::TempDir()) / "sprite_sheet";
  const auto pages = SaveSpriteSheets(*device, library, stem);
  // Division rounded up, so a part-filled last page counts: 25 sprites at 12 to a page would give
  // (25 + 11) / 12 = 3.
  const size_t expected = (library.Count() + kSpriteSheetPageSize - 1) / kSpriteSheetPageSize;
  ASSERT_EQ(pages.size(), expected);
  for (const auto& page : pages) {
    EXPECT_TRUE(std::filesystem::exists(page));
    if (!keep) std::filesystem::remove(page);
  }
}

TEST(RenderDevice, NoDisplayMeansNoWindowAndOneClearLine) {
  ScopedEnv noX("DISPLAY", nullptr);
  ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
  // Naming the driver keeps SDL from falling back on another one that could open a window without
  // a display.
  ScopedEnv x11("SDL_VIDEODRIVER", "x11");
  LogCapture capture;
  EXPECT_EQ(RenderDevice::OpenWindow(), nullptr);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains("RENDER: cannot open a window"));
}

class WindowOf : public testing::TestWithParam<WindowRenderer> {};

TEST_P(WindowOf, AWindowDrawsReadsBackAndSavesItsFrames) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run to include this)";
  auto device = RenderDevice::OpenWindow(960, 720, false, GetParam());
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->IsHeadless());
  if (GetParam() == WindowRenderer::Software) {
    EXPECT_TRUE(device->DrawsInSoftware());
    // Frames are paced by the clock: nothing in presenting waits for the display.
    EXPECT_FALSE(device->PresentWaitsForVsync());
  }
  // 960 x 720 letterboxes the 16:9 reference screen to 960 x 540 with bars above and below.
  EXPECT_FLOAT_EQ(device->OutputScale(), 0.75f);
  // The bars are (720 - 540) / 2 = 90 pixels high, so the window's centre maps to (480 / 0.75,
  // (360 - 90) / 0.75) = (640, 360).
  const Float2 centre = device->WindowToReference({480, 360});
  EXPECT_NEAR(centre.x, 640, 1);
  EXPECT_NEAR(centre.y, 360, 1);

  TriangleBatch batch;
  AddQuad(batch, 0, 0, 640, 720, {255, 0, 0, 255});
  // SDL leaves the back buffer undefined after presenting, so the frame must be kept for the
  // second read and for SavePng, which both follow EndFrame.
  device->SetKeepFrames(true);
  device->BeginFrame({0, 0, 255, 255});
  device->DrawBatch(batch);
  FrameImage during;
  ASSERT_TRUE(device->ReadFrame(during));
  device->EndFrame();
  FrameImage after;
  ASSERT_TRUE(device->ReadFrame(after));
  for (const FrameImage* frame : {&during, &after}) {
    ASSERT_EQ(frame->width, device->OutputWidth());
    EXPECT_EQ(frame->At(100, 360), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(frame->At(860, 360), (Rgba{0, 0, 255, 255}));
  }
  const auto file = std::filesystem::path(testing::TempDir()) / "render_device_window.png";
  EXPECT_TRUE(device->SavePng(file));
  std::filesystem::remove(file);

  // A resized window draws at its new size (a software window's pixels are made anew).
  SDL_Window* window = SDL_RenderGetWindow(device->NativeRenderer());
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 640, 360);
  // A display server may apply the new size later, so events are pumped for up to about a second
  // until the output width follows.
  for (int i = 0; i < 100 && device->OutputWidth() != 640; ++i) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  if (device->OutputWidth() != 640) GTEST_SKIP() << "the display server kept the window's size";
  // The same batch serves again because it is in reference pixels: at scale 0.5 the red half now
  // ends at x 320, between the two samples.
  device->BeginFrame({0, 0, 255, 255});
  device->DrawBatch(batch);
  FrameImage resized;
  ASSERT_TRUE(device->ReadFrame(resized));
  device->EndFrame();
  ASSERT_EQ(resized.width, 640);
  EXPECT_EQ(resized.At(100, 180), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(resized.At(540, 180), (Rgba{0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(RenderDevice, WindowOf,
                         testing::Values(WindowRenderer::Gpu, WindowRenderer::Software),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so a third renderer would
                           // need its own name here.
                           return info.param == WindowRenderer::Gpu ? "Gpu" : "Software";
                         });

// A software window paints what a headless device paints: the same sprites, turned and tinted
// (drawn from the atlas's pictures), text and translucent fills, pixel for pixel or nearly.
TEST(RenderDevice, ASoftwareWindowShowsTheHeadlessFrame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run to include this)";
  SpriteLibrary library;
  ASSERT_TRUE(library.LoadDefault());
  auto draw = [&](RenderDevice& device) {
    const Affine2 camera = WorldToScreen({0.0f, 0.0f});
    TriangleBatch batch;
    RenderContext ctx{device, Affine2::Identity(), batch, RenderPass::World};
    device.BeginFrame({30, 40, 50, 255});
    ctx.DrawMesh(library.Find("sky")->mesh, camera, Rgba{});
    // Counts only the sprites found. Each is turned about its own origin, then moved: the fourth
    // sits at (3.5, 1.5), turned by 51 with a green tint of 135.
    int i = 0;
    for (const char* name : {"box_wood", "enemy_head", "grenade", "bomb"}) {
      const Sprite* sprite = library.Find(name);
      if (!sprite) continue;
      const Affine2 at =
          camera * Affine2::Translate({-4.0f + 2.5f * i, 0.5f * i}) * Affine2::Rotate(17.0f * i);
      ctx.DrawMesh(sprite->mesh, at, Rgba{255, static_cast<uint8_t>(255 - 40 * i), 255, 255});
      ++i;
    }
    // Must come before the text and the read, so that meshes still waiting in the batch lie under
    // the title and appear in the frame.
    ctx.Flush();
    TextStyle title;
    title.size = 32;
    device.DrawText("Level 1", {640, 60}, title);
    FrameImage frame;
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this lambda
    // returns the frame.
    EXPECT_TRUE(device.ReadFrame(frame));
    device.EndFrame();
    return frame;
  };
  auto headless = RenderDevice::CreateHeadless();
  auto window = RenderDevice::OpenWindow(1280, 720, false, WindowRenderer::Software);
  ASSERT_NE(headless, nullptr);
  ASSERT_NE(window, nullptr);
  // At any other size the frames could not be compared pixel by pixel.
  ASSERT_EQ(window->OutputWidth(), 1280);
  const FrameImage a = draw(*headless);
  const FrameImage b = draw(*window);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  size_t apart = 0;
  // Each pixel is four bytes; alpha is left out, and the break counts a pixel once however many of
  // its channels differ.
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 2) {
        ++apart;
        break;
      }
    }
  }
  EXPECT_EQ(apart, 0u) << "pixels that differ between the headless and the window frame";
}
}  // namespace

// The PNG writer's own filter and chunks, read back by another decoder: every pixel, alpha
// included, at the fastest and the smallest level.
TEST(PngFile, WhatIsWrittenReadsBackPixelForPixel) {
  FrameImage image;
  image.width = 37;  // odd sizes catch row stride mistakes
  image.height = 23;
  // Blue is flat for 18 columns, then jumps to a falling ramp. Every third pixel takes alpha from
  // x * y, wrapped to a byte: (36, 21) gives 756, stored as 244. Some alphas are 0 over a colour,
  // such as (3, 0), and that colour must survive too.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.rgba.insert(image.rgba.end(),
                        {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11),
                         static_cast<uint8_t>(x < 18 ? 40 : 250 - x),
                         static_cast<uint8_t>((x + y) % 3 ? 255 : x * y)});
  for (int level : {kPngFastest, kPngSmallest}) {
    SCOPED_TRACE(level);
    const auto file = std::filesystem::path(testing::TempDir()) / "png_round_trip.png";
    std::string error;
    ASSERT_TRUE(WritePng(image, file, level, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> png(IMG_Load(file.c_str()),
                                                             SDL_FreeSurface);
    ASSERT_NE(png, nullptr) << IMG_GetError();
    // The decoder may choose another pixel layout, so the surface is converted to bytes in R, G,
    // B, A order, as in the image.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba(
        SDL_ConvertSurfaceFormat(png.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    ASSERT_EQ(rgba->w, image.width);
    ASSERT_EQ(rgba->h, image.height);
    int wrong = 0;
    // SDL rows may be padded, so they are stepped by pitch, while the image's rows are packed at
    // width * 4 bytes.
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        wrong += std::memcmp(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4,
                             &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4], 4) != 0;
    EXPECT_EQ(wrong, 0);
    std::filesystem::remove(file);
  }
  std::string error;
  // An image with no pixels is refused, and a folder that does not exist must give an error that
  // names the path.
  EXPECT_FALSE(WritePng(FrameImage{}, std::filesystem::path(testing::TempDir()) / "none.png",
                        kPngFastest, error));
  EXPECT_FALSE(WritePng(image, "/no/such/folder/x.png", kPngFastest, error));
  EXPECT_NE(error.find("/no/such/folder"), std::string::npos) << error;
}
