#include "play/terrain_block.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/render/terrain_piece.h"

REGISTER_COMPONENT(TerrainBlock);

namespace {
constexpr Color Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}

struct LookColors {
  Color top, bottom, outline;
  bool grass;
  float outlineWidth;
};

LookColors ColorsOf(TerrainLook look) {
  switch (look) {
    case TerrainLook::Grass:
      return {Hex(0xbb8250), Hex(0x935d37), Hex(0x3d2c3a), true, 0.04f};
    case TerrainLook::Rock:
      return {Hex(0xa3abbb), Hex(0x747d91), Hex(0x3a3d4d), false, 0.05f};
    case TerrainLook::Wood:
      return {Hex(0xc28a52), Hex(0x94603a), Hex(0x4a2e1a), false, 0.05f};
    case TerrainLook::Metal:
      return {Hex(0x9fb2bf), Hex(0x5f7080), Hex(0x2b3640), false, 0.06f};
    case TerrainLook::Earth:
      return {Hex(0x7a5336), Hex(0x5e3f29), Hex(0x3d2c3a), false, 0.0f};
  }
  return ColorsOf(TerrainLook::Rock);
}

float Side(float v, const char* which, const std::string& name) {
  if (std::isfinite(v) && v >= TerrainBlock::kMinSide) return v;
  Debug::LogWarning("LEVEL: terrain block '" + name + "' has a " + which +
                    " below the smallest side; using " + std::to_string(TerrainBlock::kMinSide));
  return TerrainBlock::kMinSide;
}
}  // namespace

void TerrainBlock::Bind(Binder<TerrainBlock>& b) {
  b.Field("size", &TerrainBlock::size);
  b.Field("look", &TerrainBlock::look);
  b.Field("solid", &TerrainBlock::solid);
}

void TerrainBlock::Awake() {
  const float w = Side(size.x, "width", gameObject()->name);
  const float h = Side(size.y, "height", gameObject()->name);
  const LookColors c = ColorsOf(look);

  auto* piece = gameObject()->AddComponent<TerrainPiece>();
  const float x = w * 0.5f, y = h * 0.5f;
  piece->points = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
  piece->color = c.top;
  piece->bottomColor = c.bottom;
  piece->gradient = true;
  piece->outlineColor = c.outline;
  piece->outlineWidth = c.outlineWidth;
  piece->grass = c.grass;
  // Scenery sits behind the props and the play terrain.
  if (!solid) piece->sortingOrder = -1;

  if (solid) {
    auto* box = gameObject()->AddComponent<BoxCollider2D>();
    box->SetSize({w, h});
    box->SetFriction(kFriction);
  }
}
