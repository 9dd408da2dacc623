#include "editor/editor_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/core/assets.h"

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

// A throw's length as written: the shortest text that reads back as the same float, so a
// stored solution replays the very throw that won.
std::string Exact(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : Num(v);
}

constexpr Vector2 kBlockSize{4, 0.6f};
constexpr Vector2 kEarthSize{4, 2};

struct Named {
  PieceKind kind;
  std::string_view name;
};
constexpr Named kTemplates[] = {{PieceKind::Enemy, "Enemy"},       {PieceKind::Bomb, "Bomb"},
                                {PieceKind::Crate, "BoxWood"},     {PieceKind::Drum, "Drum"},
                                {PieceKind::ArrowBox, "ArrowBox"}, {PieceKind::Wheel, "Wheel"},
                                {PieceKind::Plank, "Plank"},       {PieceKind::Stock, "Stock"}};
constexpr Named kLooks[] = {{PieceKind::Grass, "grass"},
                            {PieceKind::Rock, "rock"},
                            {PieceKind::Wood, "wood"},
                            {PieceKind::Metal, "metal"},
                            {PieceKind::Earth, "earth"}};

// `point` in the frame of a piece centred at `c` turned by `degrees`.
Vector2 Unturn(Vector2 point, Vector2 c, float degrees) {
  const float r = -degrees * 3.14159265f / 180;
  const float dx = point.x - c.x, dy = point.y - c.y;
  return {dx * std::cos(r) - dy * std::sin(r), dx * std::sin(r) + dy * std::cos(r)};
}

std::optional<Vector2> ReadVector(const Json& j) {
  if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
  return Vector2{j[0].get<float>(), j[1].get<float>()};
}

// The piece a layout node is, when the editor has one for it exactly (no field it would drop).
std::optional<Piece> KnownPiece(const Json& node) {
  if (!node.is_object()) return std::nullopt;
  const auto at = node.contains("position") ? ReadVector(node["position"]) : Vector2{};
  if (!at) return std::nullopt;
  Piece piece;
  piece.at = *at;
  if (node.contains("rotation")) {
    if (!node["rotation"].is_number()) return std::nullopt;
    piece.rotation = node["rotation"].get<float>();
  }
  for (const auto& [key, value] : node.items())
    if (key != "name" && key != "position" && key != "rotation" && key != "template" &&
        key != "components")
      return std::nullopt;
  if (node.contains("template")) {
    if (node.contains("components") || !node["template"].is_string()) return std::nullopt;
    for (const Named& t : kTemplates)
      if (node["template"].get<std::string>() == t.name) {
        piece.kind = t.kind;
        return piece;
      }
    return std::nullopt;
  }
  const Json* comps = node.contains("components") ? &node["components"] : nullptr;
  if (!comps || !comps->is_array() || comps->size() != 1) return std::nullopt;
  const Json& block = (*comps)[0];
  if (!block.is_object() || !block.contains("type") || block["type"] != "TerrainBlock" ||
      !block.contains("look") || !block["look"].is_string())
    return std::nullopt;
  for (const auto& [key, value] : block.items())
    if (key != "type" && key != "size" && key != "look" && key != "solid") return std::nullopt;
  const bool earth = block["look"] == "earth";
  // Earth is the editor's scenery; a solid earth block or another look set apart is kept whole.
  if (block.contains("solid") && (!block["solid"].is_boolean() || block["solid"] != !earth))
    return std::nullopt;
  if (!block.contains("solid") && earth) return std::nullopt;
  const auto size = block.contains("size") ? ReadVector(block["size"]) : std::nullopt;
  if (!size) return std::nullopt;
  for (const Named& l : kLooks)
    if (block["look"].get<std::string>() == l.name) {
      piece.kind = l.kind;
      piece.size = *size;
      return piece;
    }
  return std::nullopt;
}
}  // namespace

bool IsBlock(PieceKind kind) {
  return kind <= PieceKind::Earth;
}

Vector2 BlockSize(const Piece& piece) {
  if (piece.size.x > 0 && piece.size.y > 0) return piece.size;
  return piece.kind == PieceKind::Earth ? kEarthSize : kBlockSize;
}

int EditorLayout::ScoreTarget() const {
  return score > 0 ? score : 1000 * Enemies() + 1000 * std::max(0, grenades - 1);
}

int EditorLayout::Enemies() const {
  return static_cast<int>(std::count_if(pieces.begin(), pieces.end(),
                                        [](const Piece& p) { return p.kind == PieceKind::Enemy; }));
}

std::optional<size_t> EditorLayout::PieceAt(Vector2 point) const {
  for (size_t i = pieces.size(); i-- > 0;) {
    const Piece& p = pieces[i];
    const Vector2 c{p.at.x + CentreOffsetOf(p.kind).x, p.at.y + CentreOffsetOf(p.kind).y};
    const Vector2 h =
        IsBlock(p.kind) ? Vector2{BlockSize(p).x / 2, BlockSize(p).y / 2} : HalfSizeOf(p.kind);
    const Vector2 local = Unturn(point, c, p.rotation);
    if (std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y) return i;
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
  for (const Named& t : kTemplates)
    if (t.kind == kind) return t.name;
  return {};
}

std::string_view LookOf(PieceKind kind) {
  for (const Named& l : kLooks)
    if (l.kind == kind) return l.name;
  return {};
}

Vector2 HalfSizeOf(PieceKind kind) {
  switch (kind) {
    case PieceKind::Earth:
      return {kEarthSize.x / 2, kEarthSize.y / 2};
    case PieceKind::Enemy:
      return {0.45f, 0.8f};
    case PieceKind::Plank:
      return {1.5f, 0.3f};
    case PieceKind::Bomb:
    case PieceKind::Crate:
    case PieceKind::Drum:
    case PieceKind::ArrowBox:
    case PieceKind::Wheel:
    case PieceKind::Stock:
    case PieceKind::Other:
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
  if (piece.kind == PieceKind::Other) {
    Json node = Json::parse(piece.raw, nullptr, false);
    if (!node.is_object()) return "{}";
    node["position"] = {std::round(piece.at.x * 1000) / 1000, std::round(piece.at.y * 1000) / 1000};
    return node.dump();
  }
  const std::string turn =
      piece.rotation != 0 ? ", \"rotation\": " + Num(piece.rotation) : std::string();
  const std::string_view tmpl = TemplateOf(piece.kind);
  if (!tmpl.empty())
    return "{\"template\": " + Quoted(tmpl) +
           ", \"name\": " + Quoted(std::string(tmpl) + " " + std::to_string(index)) +
           ", \"position\": " + pos + turn + "}";
  const bool earth = piece.kind == PieceKind::Earth;
  const Vector2 size = BlockSize(piece);
  // The earth look is a pit's back wall: scenery, nothing collides with it.
  return "{\"name\": " + Quoted("Block " + std::to_string(index)) + ", \"position\": " + pos +
         turn + ", \"components\": [{\"type\": \"TerrainBlock\", \"size\": [" + Num(size.x) + ", " +
         Num(size.y) + "], \"look\": " + Quoted(LookOf(piece.kind)) +
         (earth ? ", \"solid\": false" : "") + "}]}";
}

std::string LevelFileText(const EditorLayout& layout) {
  std::string s = "{\n";
  s += " \"GrenadeCount\": " + std::to_string(layout.grenades) + ",\n";
  s += " \"EliminateCount\": " + std::to_string(layout.Enemies()) + ",\n";
  s += " \"playerPosition\": [" + Num(layout.thrower.x) + ", " + Num(layout.thrower.y) + "],\n";
  s += " \"topographic\": {\"name\": \"My Level\", \"tag\": \"Topographic\", \"children\": [";
  for (size_t i = 0; i < layout.pieces.size(); ++i)
    s += std::string(i ? "," : "") + "\n  " + PieceLine(layout.pieces[i], static_cast<int>(i + 1));
  s += layout.pieces.empty() ? "]},\n" : "\n ]},\n";
  s += " \"score\": " + std::to_string(layout.ScoreTarget()) + ",\n";
  s += std::string(" \"watchRight\": ") + (layout.watchRight ? "true" : "false") + ",\n";
  s += " \"attacks\": [";
  for (size_t i = 0; i < layout.solution.size(); ++i) {
    const Attack& a = layout.solution[i];
    s += std::string(i ? "," : "") + "\n  {\"angel\": " + Num(a.angel) +
         ", \"force\": " + Exact(a.force) + ", \"delay\": " + Num(a.delay) + "}";
  }
  s += layout.solution.empty() ? "]\n}\n" : "\n ]\n}\n";
  return s;
}

std::optional<EditorLayout> LayoutFromLevelFile(std::string_view text, std::string& error) {
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) {
    error = "not a level object";
    return std::nullopt;
  }
  EditorLayout layout;
  if (j.contains("GrenadeCount") && j["GrenadeCount"].is_number_integer())
    layout.grenades = std::clamp(j["GrenadeCount"].get<int>(), 1, kMaxLevelGrenades);
  if (j.contains("playerPosition"))
    if (const auto at = ReadVector(j["playerPosition"])) layout.thrower = *at;
  if (j.contains("watchRight") && j["watchRight"].is_boolean())
    layout.watchRight = j["watchRight"].get<bool>();
  if (j.contains("topographic") && j["topographic"].is_object() &&
      j["topographic"].contains("children") && j["topographic"]["children"].is_array()) {
    for (const Json& node : j["topographic"]["children"]) {
      if (auto piece = KnownPiece(node)) {
        layout.pieces.push_back(*piece);
        continue;
      }
      Piece other;
      other.kind = PieceKind::Other;
      if (node.is_object() && node.contains("position"))
        if (const auto at = ReadVector(node["position"])) other.at = *at;
      other.raw = node.dump();
      layout.pieces.push_back(std::move(other));
    }
  }
  // A target that is the one the layout works out stays worked out as the layout changes.
  if (j.contains("score") && j["score"].is_number_integer() &&
      j["score"].get<int>() != layout.ScoreTarget())
    layout.score = std::clamp(j["score"].get<int>(), 0, kMaxLevelScore);
  if (j.contains("attacks") && j["attacks"].is_array())
    for (const Json& a : j["attacks"]) {
      if (!a.is_object()) continue;
      Attack attack;
      auto read = [&a](const char* key, float& out) {
        if (a.contains(key) && a[key].is_number()) out = a[key].get<float>();
      };
      read("angel", attack.angel);
      read("force", attack.force);
      read("delay", attack.delay);
      layout.solution.push_back(attack);
    }
  return layout;
}
