// Draws the desktop icon from the game's own art: the grenade on a rounded sky-blue tile.
// Runs at build time on the software renderer, so it needs no display.
//
// usage: grenadier_make_icon SPRITES.json SIZE OUT.png

#include <SDL.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/render/png_file.h"
#include "platform/render/render_device.h"
#include "platform/render/sprites.h"

namespace {
// The tile behind the grenade, in the same recipe format as the game's sprites (one unit is
// the icon's width).
constexpr std::string_view kTile = R"({
  "tile": {"size": [1, 1], "shapes": [
    {"kind": "box", "size": [0.92, 0.92], "radius": 0.2,
     "fill": {"linear": ["#dff4ff", "#6ec3f0"], "angle": 90},
     "outline": {"color": "#3d2c3a", "width": 0.035}},
    {"kind": "ellipse", "center": [0, -0.3], "radii": [0.26, 0.05], "fill": "#3d2c3a30"}
  ]}})";
// The grenade's share of the icon's height, and its tilt (degrees), so it reads as thrown.
constexpr float kGrenadeHeight = 0.7f;
constexpr float kGrenadeTilt = -18.0f;

int Fail(const std::string& message) {
  std::fprintf(stderr, "grenadier_make_icon: %s\n", message.c_str());
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: grenadier_make_icon SPRITES.json SIZE OUT.png");
  int size = 0;
  const std::string_view sizeText = argv[2];
  auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (ec != std::errc() || end != sizeText.data() + sizeText.size() || size < 16 || size > 1024)
    return Fail("SIZE must be a number of pixels from 16 to 1024, not '" + std::string(sizeText) +
                "'");
  SpriteLibrary art;
  if (!art.LoadFile(argv[1])) return Fail(art.LastError());
  const Sprite* grenade = art.Find("grenade");
  if (!grenade) return Fail(std::string(argv[1]) + " has no 'grenade' sprite");
  SpriteLibrary tiles;
  if (!tiles.LoadFromText(kTile, "icon tile")) return Fail(tiles.LastError());
  const Sprite* tile = tiles.Find("tile");

  std::unique_ptr<RenderDevice> device = RenderDevice::CreateHeadless(size, size);
  if (!device) return Fail("cannot create the software renderer");
  // The icon is square: draw in its own pixels rather than the game's 16:9 reference screen.
  SDL_RenderSetLogicalSize(device->NativeRenderer(), size, size);

  const float s = static_cast<float>(size);
  // Pixels, y down; one unit is the icon's width.
  const Affine2 toPixels = Affine2::Translate({s * 0.5f, s * 0.5f}) * Affine2::Scale({s, -s});
  TriangleBatch batch;
  AppendMesh(tile->mesh, toPixels, {}, batch);
  const Float2 extent = grenade->mesh.boundsMax - grenade->mesh.boundsMin;
  const float scale = kGrenadeHeight / extent.y;
  const Float2 centre = (grenade->mesh.boundsMin + grenade->mesh.boundsMax) * 0.5f;
  const Affine2 place = toPixels * Affine2::Translate({0.0f, 0.03f}) *
                        Affine2::Rotate(kGrenadeTilt) * Affine2::Scale({scale, scale}) *
                        Affine2::Translate({-centre.x, -centre.y});
  AppendMesh(grenade->mesh, place, {}, batch);

  // Cleared to the tile's edge colour at alpha 0, so the edge's anti-aliasing blends towards
  // the tile's own colour rather than darkening against black.
  device->BeginFrame({61, 44, 58, 0});
  device->DrawBatch(batch);
  FrameImage frame;
  const bool read = device->ReadFrame(frame);
  device->EndFrame();
  if (!read) return Fail("cannot read the drawn icon");
  std::string error;
  if (!WritePng(frame, argv[3], kPngSmallest, error)) return Fail(error);
  return 0;
}
