// One full frame through the headless software renderer: the sky, 300 sprites spread over the
// view (turned every which way) and 50 labels, the load of a busy level with its HUD. Drawn as
// the game draws (sprites from the atlas), and once more with every sprite as its triangles.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/data/format.h"
#include "platform/render/png_file.h"
#include "platform/render/render_device.h"
#include "platform/render/render_system.h"
#include "platform/render/sprites.h"

namespace {
// Owns what the render benchmarks draw with. The sprite pointers come from library, so they are
// good only as long as the Scene lives.
struct Scene {
  std::unique_ptr<RenderDevice> device = RenderDevice::CreateHeadless();
  SpriteLibrary library;
  std::vector<const Sprite*> props;
  const Sprite* sky = nullptr;

  // The result of LoadDefault is not tested here; RenderFrame instead checks for a missing sky or
  // an empty props before it draws.
  Scene() {
    library.LoadDefault();
    sky = library.Find("sky");
    // Everything that is not a full-screen backdrop or a dialog-sized panel.
    for (const std::string& name : library.Names()) {
      const Sprite* s = library.Find(name);
      // Both sides must be within 3 units, so a sprite of 2 by 4 is left out.
      if (s->size.x <= 3.0f && s->size.y <= 3.0f) props.push_back(s);
    }
  }
};

// Body of both frame benchmarks, which differ only in the atlas flag. Loading, styling and text
// formatting happen before the loop, so just the drawing of a frame is timed.
void RenderFrame(benchmark::State& state, bool atlas) {
  Scene scene;
  if (!scene.device || scene.props.empty() || !scene.sky) {
    state.SkipWithError("no headless device or no sprites");
    return;
  }
  scene.device->SetAtlasEnabled(atlas);
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  TriangleBatch batch;
  TextStyle label;
  label.size = 20.0f;
  label.outline = 2.0f;
  label.align = TextAlign::Center;
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i)
    texts.push_back(StringFormat("Score {0:#,##0}", 1000 * i));

  for (auto _ : state) {
    scene.device->BeginFrame({255, 255, 255, 255});
    // The same batch serves every frame, so the previous frame's triangles must go first.
    batch.Clear();
    RenderContext ctx{*scene.device, camera, batch, RenderPass::World};
    ctx.DrawMesh(scene.sky->mesh, camera, {});
    for (int i = 0; i < 300; ++i) {
      SpritePlacement at;
      // Fills a grid of 20 columns and 15 rows, from (-10, -5) to (9.95, 4.8). For i = 45 that is
      // column 5, row 2, at (-4.75, -3.6).
      at.position = {-10.0f + static_cast<float>(i % 20) * 1.05f,
                     -5.0f + static_cast<float>(i / 20) * 0.7f};
      // 37 shares no factor with 360, so the 300 sprites get 300 different whole-degree angles; i
      // = 10 gives 370 % 360 = 10.
      at.rotation = static_cast<float>((i * 37) % 360);
      // The index wraps round when there are fewer props than 300. The matrix product applies
      // right to left: sprite to world, then world to screen.
      ctx.DrawMesh(scene.props[static_cast<size_t>(i) % scene.props.size()]->mesh,
                   camera * SpriteToWorld(at), {});
    }
    // Labels go straight to the device, so meshes still held by the context must be drawn first or
    // they would land on top of the text.
    ctx.Flush();
    for (int i = 0; i < 50; ++i) {
      // Ten labels to a row, five rows: i = 37 falls in column 7, row 3, at (960, 400).
      scene.device->DrawText(texts[static_cast<size_t>(i)],
                             {64.0f + static_cast<float>(i % 10) * 128.0f,
                              40.0f + static_cast<float>(i / 10) * 120.0f},
                             label);
    }
    scene.device->EndFrame();
  }
  // Without an atlas the pointer is null and the counter is simply not reported.
  if (SpriteAtlas* a = scene.device->Atlas())
    state.counters["pictures"] = static_cast<double>(a->PictureCount());
}

void BM_RenderFrame(benchmark::State& state) {
  RenderFrame(state, true);
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);

void BM_RenderFrameTriangles(benchmark::State& state) {
  RenderFrame(state, false);
}
BENCHMARK(BM_RenderFrameTriangles)->Unit(benchmark::kMillisecond);
}  // namespace

// Saving a headless screenshot of a level: the fast level of our writer against the smallest,
// and against SDL_image's writer (zlib's default level), which the game used before.
namespace {
// Draws the sky and 60 unrotated sprites in three rows (y = -5, -3 and -1), then copies the pixels
// out. The returned image is used after the Scene and its device are gone.
FrameImage LevelLikeFrame() {
  Scene scene;
  TriangleBatch batch;
  const Affine2 camera = WorldToScreen({0.0f, 0.0f});
  AppendSprite(*scene.sky, {}, camera, batch);
  for (int i = 0; i < 60; ++i) {
    SpritePlacement at;
    at.position = {-10.0f + static_cast<float>(i % 20) * 1.05f,
                   -5.0f + static_cast<float>(i / 20) * 2.0f};
    AppendSprite(*scene.props[static_cast<size_t>(i) % scene.props.size()], at, camera, batch);
  }
  scene.device->BeginFrame({255, 255, 255, 255});
  scene.device->DrawBatch(batch);
  FrameImage frame;
  // Must come after DrawBatch and before EndFrame, while the drawn picture is still the current
  // frame.
  scene.device->ReadFrame(frame);
  scene.device->EndFrame();
  return frame;
}

// The frame is made once outside the loop, so only encoding and writing are timed. Each iteration
// overwrites the same file, whose final size becomes the counter.
void BM_SavePng(benchmark::State& state) {
  const FrameImage frame = LevelLikeFrame();
  const auto file = std::filesystem::temp_directory_path() / "bench_render_shot.png";
  std::string error;
  for (auto _ : state)
    if (!WritePng(frame, file, static_cast<int>(state.range(0)), error))
      state.SkipWithError(error.c_str());
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
// Each Arg is a separate run, and its value reaches WritePng through state.range(0) as the
// compression level.
BENCHMARK(BM_SavePng)->Arg(kPngFastest)->Arg(6)->Arg(kPngSmallest)->Unit(benchmark::kMillisecond);

void BM_SavePngSdlImage(benchmark::State& state) {
  FrameImage frame = LevelLikeFrame();
  const auto file = std::filesystem::temp_directory_path() / "bench_render_shot_sdl.png";
  // SDL does not copy the pixels here: the surface points into frame.rgba, so frame must outlive
  // it and SDL_FreeSurface leaves the buffer alone. The pitch is width * 4 because a pixel takes
  // four bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      frame.rgba.data(), frame.width, frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
  for (auto _ : state)
    IMG_SavePNG(surface, file.c_str());
  SDL_FreeSurface(surface);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove(file);
}
BENCHMARK(BM_SavePngSdlImage)->Unit(benchmark::kMillisecond);
}  // namespace
