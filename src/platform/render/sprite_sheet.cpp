/*
 * Lays sprites out on a checkered grid, one page per frame, and can save the pages as PNG files.
 * Cell backgrounds, meshes and pivot crosses are gathered in one triangle batch in painting order,
 * while the texts are set aside and drawn once that batch is on the device. Saving leans on the
 * drawing function's return value to know when the sprites have run out.
 */
#include "platform/render/sprite_sheet.h"

#include <algorithm>
#include <string>

#include "platform/data/format.h"
#include "platform/render/render_device.h"
#include "platform/render/sprites.h"

namespace {
constexpr int kColumns = 8;
constexpr int kRows = kSpriteSheetPageSize / kColumns;
constexpr float kCellW = static_cast<float>(kReferenceWidth) / kColumns;
constexpr float kCellH = static_cast<float>(kReferenceHeight) / kRows;
constexpr float kLabelH = 30.0f;
constexpr float kMaxPixelsPerUnit = 300.0f;

// Corners must go around the quad, since it is split along the diagonal from `a` to `c`. Indices
// start at the batch's current vertex count, so quads and meshes can share a batch.
void AddQuad(TriangleBatch& batch, Float2 a, Float2 b, Float2 c, Float2 d, Rgba color) {
  const int base = static_cast<int>(batch.vertices.size());
  for (Float2 p : {a, b, c, d})
    batch.vertices.push_back({p, color, {}});
  batch.indices.insert(batch.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void AddRect(TriangleBatch& batch, float x, float y, float w, float h, Rgba color) {
  AddQuad(batch, {x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, color);
}
}  // namespace

int DrawSpriteSheetPage(RenderDevice& device, const SpriteLibrary& library, int page) {
  const std::vector<std::string> names = library.Names();
  const int first = page * kSpriteSheetPageSize;
  // With 90 sprites, page 2 starts at 80 and shows 10; page 3 gives 90 - 120 = -30, clamped to 0,
  // and is drawn as an empty grid.
  const int count = std::clamp(static_cast<int>(names.size()) - first, 0, kSpriteSheetPageSize);
  device.BeginFrame({200, 226, 240, 255});
  TriangleBatch batch;
  for (int i = 0; i < kSpriteSheetPageSize; ++i) {
    const float x = static_cast<float>(i % kColumns) * kCellW;
    const float y = static_cast<float>(i / kColumns) * kCellH;
    const bool light = ((i % kColumns) + (i / kColumns)) % 2 == 0;
    AddRect(batch, x, y, kCellW, kCellH,
            light ? Rgba{228, 244, 255, 255} : Rgba{214, 236, 250, 255});
  }
  struct Label {
    std::string name;
    std::string detail;
    Float2 at;
  };
  std::vector<Label> labels;
  for (int i = 0; i < count; ++i) {
    const Sprite* sprite = library.Find(names[static_cast<size_t>(first + i)]);
    const float x = static_cast<float>(i % kColumns) * kCellW;
    const float y = static_cast<float>(i / kColumns) * kCellH;
    const Float2 size = sprite->mesh.boundsMax - sprite->mesh.boundsMin;
    // The tighter of the two axes decides the scale, so the whole mesh fits above the label. The
    // 1e-3 floor keeps a flat mesh from dividing by zero, and the cap stops tiny sprites from
    // filling the cell.
    const float ppu =
        std::min({(kCellW - 16.0f) / std::max(size.x, 1e-3f),
                  (kCellH - kLabelH - 12.0f) / std::max(size.y, 1e-3f), kMaxPixelsPerUnit});
    const Float2 centre = (sprite->mesh.boundsMin + sprite->mesh.boundsMax) * 0.5f;
    const Float2 cell{x + kCellW * 0.5f, y + (kCellH - kLabelH) * 0.5f + 4.0f};
    // Read from the right: the middle of the bounds goes to the origin, is scaled with y turned
    // over because the screen's y runs down, then moves to the cell.
    const Affine2 map = Affine2::Translate(cell) * Affine2::Scale({ppu, -ppu}) *
                        Affine2::Translate({-centre.x, -centre.y});
    AppendMesh(sprite->mesh, map, {}, batch);
    // The pivot: a small red cross, so a part's joint can be checked by eye.
    const Float2 pivot = map.Apply({0.0f, 0.0f});
    AddRect(batch, pivot.x - 5.0f, pivot.y - 0.75f, 10.0f, 1.5f, {230, 30, 60, 255});
    AddRect(batch, pivot.x - 0.75f, pivot.y - 5.0f, 1.5f, 10.0f, {230, 30, 60, 255});
    labels.push_back({sprite->name,
                      StringFormat("{0:0.0#} x {1:0.0#}  (x{2:0.#})", sprite->size.x,
                                   sprite->size.y, ppu / 60.0f),
                      {x + kCellW * 0.5f, y + kCellH - kLabelH}});
  }
  device.DrawBatch(batch);
  TextStyle name;
  name.size = 13.0f;
  name.bold = true;
  name.color = {40, 40, 60, 255};
  name.align = TextAlign::Center;
  TextStyle detail = name;
  detail.size = 11.0f;
  detail.bold = false;
  detail.color = {80, 90, 110, 255};
  for (const Label& label : labels) {
    device.DrawText(label.name, label.at, name);
    device.DrawText(label.detail, {label.at.x, label.at.y + 15.0f}, detail);
  }
  device.EndFrame();
  return count;
}

std::vector<std::filesystem::path> SaveSpriteSheets(RenderDevice& device,
                                                    const SpriteLibrary& library,
                                                    const std::filesystem::path& stem) {
  std::vector<std::filesystem::path> written;
  // Each page must be drawn before it is saved. With 90 sprites three files are written, and the
  // fourth draw returns 0 and ends the loop.
  for (int page = 0; DrawSpriteSheetPage(device, library, page) > 0; ++page) {
    std::filesystem::path file = stem;
    file += "-" + std::to_string(page + 1) + ".png";
    if (!device.SavePng(file)) break;
    written.push_back(file);
  }
  return written;
}
