// The sprite recipes (sprites.json): parsed and tessellated as the game does at start-up, then
// every sprite drawn once into a small software surface.
#include <string_view>

#include "fuzz_support.h"
#include "platform/render/render_device.h"
#include "platform/render/sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  SpriteLibrary library;
  if (!library.LoadFromText(std::string_view(reinterpret_cast<const char*>(data), size),
                            "sprites.json"))
    return 0;
  TriangleBatch batch;
  const Affine2 identity{};
  for (const auto& name : library.Names()) {
    SpritePlacement placement;
    AppendSprite(*library.Find(name), placement, identity, batch);
  }
  return 0;
}
