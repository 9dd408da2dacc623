#include "play/terrain_block.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/collider2d.h"
#include "platform/render/terrain_piece.h"

REGISTER_COMPONENT(TerrainBlock);

namespace {
// Takes 0xRRGGBB and returns channels from 0 to 1 with full alpha: the red of 0xbb8250 is 187,
// which becomes about 0.73.
constexpr Color Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
}

struct LookColors {
  Color top, bottom, outline;
  bool grass;  // a band on every upward edge: grass, or snow
  float outlineWidth;
  // Looks that list only five values keep these two greens; Snow passes its own pair.
  Color band = Hex(0x79c850), bandShade = Hex(0x4f9b3a);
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
    case TerrainLook::Snow:
      return {Hex(0x9fb6cc), Hex(0x6d8299), Hex(0x2e3b4e), true,
              0.05f,         Hex(0xf4f8ff), Hex(0xc9d9ec)};
  }
  // Reached only when the value matches no case above; Rock has a case, so the call cannot recurse
  // further.
  return ColorsOf(TerrainLook::Rock);
}

float Side(float v, const char* which, const std::string& name) {
  // The finite test is needed for plus infinity, which would pass the comparison. A side of 0.02
  // comes back as 0.05.
  if (std::isfinite(v) && v >= TerrainBlock::kMinSide) return v;
  Debug::LogWarning("LEVEL: terrain block '" + name + "' has a " + which +
                    " below the smallest side; using " + std::to_string(TerrainBlock::kMinSide));
  return TerrainBlock::kMinSide;
}
}  // namespace

void TerrainBlock::Bind(Binder<TerrainBlock>& b) {
  // Past a kilometre a block no longer fits a level, and its seams and rivets would be
  // thousands of pieces.
  b.Field("size", &TerrainBlock::size, {0, kMaxSide, "world units"});
  b.Field("look", &TerrainBlock::look);
  b.Field("solid", &TerrainBlock::solid);
}

void TerrainBlock::AddDetail(float w, float h, int order) {
  auto rect = [&](float x0, float y0, float x1, float y1, Color color) {
    auto* p = gameObject()->AddComponent<TerrainPiece>();
    p->points = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    p->color = color;
    p->sortingOrder = order;
  };
  const float x = w * 0.5f, y = h * 0.5f;
  switch (look) {
    case TerrainLook::Wood: {
      // Plank seams across the block, one every board's width.
      // Counted in whole boards (a float stepped down a tall block stops moving long before
      // it reaches the bottom), and a very tall block gets wider boards rather than more.
      constexpr float kBoard = 0.42f, kSeam = 0.035f;
      const int fit = static_cast<int>(std::floor((h - kBoard * 1.5f) / kBoard)) + 1;
      const int seams = std::clamp(fit, 0, kMaxDetails);
      const float board = seams < fit ? (h - kBoard * 1.5f) / seams : kBoard;
      for (int i = 0; i < seams; ++i) {
        const float top = y - kBoard - board * static_cast<float>(i);
        rect(-x + 0.05f, top - kSeam * 0.5f, x - 0.05f, top + kSeam * 0.5f, Hex(0x7a4b2a));
      }
      break;
    }
    case TerrainLook::Metal: {
      // A rivet a little in from each corner, and along long edges.
      constexpr float kRivet = 0.06f, kIn = 0.16f, kSpacing = 1.2f;
      if (w < kIn * 3 || h < kIn * 3) break;
      const int across = std::clamp(static_cast<int>((w - 2 * kIn) / kSpacing), 1, kMaxDetails);
      const int down = std::clamp(static_cast<int>((h - 2 * kIn) / kSpacing), 1, kMaxDetails);
      auto rivet = [&](float cx, float cy) {
        rect(cx - kRivet, cy - kRivet, cx + kRivet, cy + kRivet, Hex(0x47525c));
      };
      for (int i = 0; i <= across; ++i) {
        const float cx = -x + kIn + (w - 2 * kIn) * static_cast<float>(i) / across;
        rivet(cx, y - kIn);
        rivet(cx, -y + kIn);
      }
      for (int i = 1; i < down; ++i) {
        const float cy = -y + kIn + (h - 2 * kIn) * static_cast<float>(i) / down;
        rivet(-x + kIn, cy);
        rivet(x - kIn, cy);
      }
      break;
    }
    case TerrainLook::Rock: {
      // A darker stratum a third of the way down a tall enough block.
      if (h < 0.9f) break;
      rect(-x + 0.05f, y - h * 0.36f, x - 0.05f, y - h * 0.36f + 0.06f, Hex(0x868fa2));
      break;
    }
    default:
      break;
  }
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
  piece->grassColor = c.band;
  piece->grassShadeColor = c.bandShade;
  // Scenery sits behind the props and the play terrain.
  if (!solid) piece->sortingOrder = -1;

  // Has to follow the scenery adjustment, since details are ordered relative to the value the body
  // ends up with.
  AddDetail(w, h, piece->sortingOrder + 1);

  if (solid) {
    auto* box = gameObject()->AddComponent<BoxCollider2D>();
    box->SetSize({w, h});
    box->SetFriction(kFriction);
  }
}
