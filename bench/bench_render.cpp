// One full frame through the headless software renderer: the sky, 300 sprites spread over the
// view and 50 labels, the load of a busy level with its HUD.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/data/format.h"
#include "platform/render/render_device.h"
#include "platform/render/sprites.h"

namespace {
struct Scene {
  std::unique_ptr<RenderDevice> device = RenderDevice::CreateHeadless();
  SpriteLibrary library;
  std::vector<const Sprite*> props;
  const Sprite* sky = nullptr;

  Scene() {
    library.LoadDefault();
    sky = library.Find("sky");
    // Everything that is not a full-screen backdrop or a dialog-sized panel.
    for (const std::string& name : library.Names()) {
      const Sprite* s = library.Find(name);
      if (s->size.x <= 3.0f && s->size.y <= 3.0f) props.push_back(s);
    }
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Scene scene;
  if (!scene.device || scene.props.empty() || !scene.sky) {
    state.SkipWithError("no headless device or no sprites");
    return;
  }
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
    batch.Clear();
    AppendSprite(*scene.sky, {}, camera, batch);
    for (int i = 0; i < 300; ++i) {
      SpritePlacement at;
      at.position = {-10.0f + static_cast<float>(i % 20) * 1.05f,
                     -5.0f + static_cast<float>(i / 20) * 0.7f};
      at.rotation = static_cast<float>((i * 37) % 360);
      AppendSprite(*scene.props[static_cast<size_t>(i) % scene.props.size()], at, camera, batch);
    }
    scene.device->BeginFrame({255, 255, 255, 255});
    scene.device->DrawBatch(batch);
    for (int i = 0; i < 50; ++i) {
      scene.device->DrawText(texts[static_cast<size_t>(i)],
                             {64.0f + static_cast<float>(i % 10) * 128.0f,
                              40.0f + static_cast<float>(i / 10) * 120.0f},
                             label);
    }
    scene.device->EndFrame();
  }
  state.counters["triangles"] = batch.TriangleCount();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);
}  // namespace
