#include "editor/editor_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// A short decimal for a coordinate: 3, -4.5, 0.25.
std::string Num(float v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::round(v * 1000) / 1000));
  return buf;
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

constexpr Vector2 kBlockSize{4, 0.6f};
constexpr Vector2 kEarthSize{4, 2};
}  // namespace

int EditorLayout::Enemies() const {
  return static_cast<int>(std::count_if(pieces.begin(), pieces.end(),
                                        [](const Piece& p) { return p.kind == PieceKind::Enemy; }));
}

std::optional<size_t> EditorLayout::PieceAt(Vector2 point) const {
  for (size_t i = pieces.size(); i-- > 0;) {
    const Piece& p = pieces[i];
    const Vector2 c{p.at.x + CentreOffsetOf(p.kind).x, p.at.y + CentreOffsetOf(p.kind).y};
    const Vector2 h = HalfSizeOf(p.kind);
    if (std::fabs(point.x - c.x) <= h.x && std::fabs(point.y - c.y) <= h.y) return i;
  }
  return std::nullopt;
}

bool EditorLayout::ThrowerAt(Vector2 point) const {
  return std::fabs(point.x - thrower.x) <= 0.5f && point.y >= thrower.y - 0.2f &&
         point.y <= thrower.y + 1.6f;
}

Vector2 SnapToGrid(Vector2 v) {
  return {std::round(v.x / kEditorGrid) * kEditorGrid, std::round(v.y / kEditorGrid) * kEditorGrid};
}

std::string_view TemplateOf(PieceKind kind) {
  switch (kind) {
    case PieceKind::Enemy:
      return "Enemy";
    case PieceKind::Bomb:
      return "Bomb";
    case PieceKind::Crate:
      return "BoxWood";
    case PieceKind::Drum:
      return "Drum";
    default:
      return {};
  }
}

std::string_view LookOf(PieceKind kind) {
  switch (kind) {
    case PieceKind::Grass:
      return "grass";
    case PieceKind::Rock:
      return "rock";
    case PieceKind::Wood:
      return "wood";
    case PieceKind::Metal:
      return "metal";
    case PieceKind::Earth:
      return "earth";
    default:
      return {};
  }
}

Vector2 HalfSizeOf(PieceKind kind) {
  switch (kind) {
    case PieceKind::Earth:
      return {kEarthSize.x / 2, kEarthSize.y / 2};
    case PieceKind::Enemy:
      return {0.45f, 0.8f};
    case PieceKind::Bomb:
    case PieceKind::Crate:
    case PieceKind::Drum:
      return {0.5f, 0.5f};
    default:
      return {kBlockSize.x / 2, kBlockSize.y / 2};
  }
}

Vector2 CentreOffsetOf(PieceKind kind) {
  // An enemy stands on its position; everything else is centred on it.
  return kind == PieceKind::Enemy ? Vector2{0, 0.8f} : Vector2{0, 0};
}

std::string PieceLine(const Piece& piece, int index) {
  const std::string pos = "[" + Num(piece.at.x) + ", " + Num(piece.at.y) + "]";
  const std::string_view tmpl = TemplateOf(piece.kind);
  if (!tmpl.empty())
    return "{\"template\": " + Quoted(tmpl) +
           ", \"name\": " + Quoted(std::string(tmpl) + " " + std::to_string(index)) +
           ", \"position\": " + pos + "}";
  const bool earth = piece.kind == PieceKind::Earth;
  const Vector2 size = earth ? kEarthSize : kBlockSize;
  // The earth look is a pit's back wall: scenery, nothing collides with it.
  return "{\"name\": " + Quoted("Block " + std::to_string(index)) + ", \"position\": " + pos +
         ", \"components\": [{\"type\": \"TerrainBlock\", \"size\": [" + Num(size.x) + ", " +
         Num(size.y) + "], \"look\": " + Quoted(LookOf(piece.kind)) +
         (earth ? ", \"solid\": false" : "") + "}]}";
}

std::string LevelFileText(const EditorLayout& layout) {
  const int enemies = layout.Enemies();
  const int score = 1000 * enemies + 1000 * std::max(0, layout.grenades - 1);
  std::string s = "{\n";
  s += " \"GrenadeCount\": " + std::to_string(layout.grenades) + ",\n";
  s += " \"EliminateCount\": " + std::to_string(enemies) + ",\n";
  s += " \"playerPosition\": [" + Num(layout.thrower.x) + ", " + Num(layout.thrower.y) + "],\n";
  s += " \"topographic\": {\"name\": \"My Level\", \"tag\": \"Topographic\", \"children\": [";
  for (size_t i = 0; i < layout.pieces.size(); ++i)
    s += std::string(i ? "," : "") + "\n  " + PieceLine(layout.pieces[i], static_cast<int>(i + 1));
  s += layout.pieces.empty() ? "]},\n" : "\n ]},\n";
  s += " \"score\": " + std::to_string(score) + ",\n";
  s += " \"watchRight\": false,\n";
  s += " \"attacks\": []\n}\n";
  return s;
}
