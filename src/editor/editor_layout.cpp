/*
 * Turns the text of a level into editable pieces and back, and works out which piece a point hits.
 * LayoutFromLevelFile hands each node to KnownPiece, which makes a piece of it, has NodeText write
 * that piece and accepts it when the result equals the node; a node that fails is kept as raw
 * JSON. LevelFileText goes the other way: NamesOf settles the names, LinkOf uses them to find what
 * a lever works, and NodeText writes the nodes. NodeText thus sets the format for both directions:
 * changing its output also changes which nodes are recognised on reading.
 */
#include "editor/editor_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/core/assets.h"

namespace {
// A short decimal for a coordinate: 3, -4.5, 0.25.
std::string Num(float v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  // Rounded to a thousandth first; %g then drops trailing zeros and keeps six significant digits,
  // so 12.3456 becomes 12.346 and 4.0 becomes 4.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::round(v * 1000) / 1000));
  return buf;
}

// A throw's length as written: the shortest text that reads back as the same float, so a
// stored solution replays the very throw that won.
std::string Exact(float v) {
  char buf[32];
  // to_chars writes no terminating zero, so the string is built from the range that ends at `end`.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : Num(v);
}

// dump() adds the quotes and escapes what JSON needs escaped, so a name with a quote or a line
// break in it can't break the node's text. PieceLine depends on this when it cuts at a line break.
std::string Quoted(std::string_view s) {
  return Json(std::string(s)).dump();
}

std::string Pair(float x, float y) {
  return "[" + Num(x) + ", " + Num(y) + "]";
}

constexpr Vector2 kBlockSize{4, 0.6f};
constexpr Vector2 kEarthSize{4, 2};
constexpr Vector2 kSensorSize{4, 0.6f};
// A fan's push: the shipped levels' fans blow with 8 to 26.
constexpr int kFanForce = 16;
// KnownPiece compares whole nodes, so changing this speed or the fan's force makes the platforms
// or fans of levels already saved come back as `Other`.
constexpr float kPlatformSpeed = 0.25f;

struct Named {
  PieceKind kind;
  std::string_view name;
};
// Used in both directions: TemplateOf goes from kind to name, KnownPiece from name to kind, so no
// two rows may share a name. `Other` stands neither here nor in kLooks, and both lookups give it
// an empty name.
constexpr Named kTemplates[] = {
    {PieceKind::Enemy, "Enemy"},       {PieceKind::Bomb, "Bomb"},
    {PieceKind::Crate, "BoxWood"},     {PieceKind::Drum, "Drum"},
    {PieceKind::ArrowBox, "ArrowBox"}, {PieceKind::Wheel, "Wheel"},
    {PieceKind::Plank, "Plank"},       {PieceKind::Stock, "Stock"},
    {PieceKind::Fan, "Fan"},           {PieceKind::Door, "Door"},
    {PieceKind::Lever, "Lever"},       {PieceKind::Charge, "Charge"},
    {PieceKind::Platform, "Platform"}, {PieceKind::Sensor, "GroundSensor"}};
constexpr Named kLooks[] = {{PieceKind::Grass, "grass"},
                            {PieceKind::Rock, "rock"},
                            {PieceKind::Wood, "wood"},
                            {PieceKind::Metal, "metal"},
                            {PieceKind::Earth, "earth"}};

// What a lever can work. LevelFileText writes the key "Charge" for whatever isn't a door, so a
// third kind here needs a key of its own there.
bool Linkable(PieceKind kind) {
  return kind == PieceKind::Door || kind == PieceKind::Charge;
}

// `point` in the frame of a piece centred at `c` turned by `degrees`.
Vector2 Unturn(Vector2 point, Vector2 c, float degrees) {
  // Turning the point back lets PieceAt test it against an upright box. For a piece turned by 90
  // degrees, a point 1.5 above the centre becomes (1.5, 0): inside a block 4 long, though outside
  // the same block unturned.
  const float r = -degrees * 3.14159265f / 180;
  const float dx = point.x - c.x, dy = point.y - c.y;
  return {dx * std::cos(r) - dy * std::sin(r), dx * std::sin(r) + dy * std::cos(r)};
}

// Needs two leading numbers and ignores what follows them: [1, 2, 5] reads as (1, 2).
std::optional<Vector2> ReadVector(const Json& j) {
  if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) return std::nullopt;
  return Vector2{j[0].get<float>(), j[1].get<float>()};
}

// Gives the blast node its name and the charge its reference to it; both must come from here, or
// the charge would name a node that doesn't exist.
std::string Blast(const std::string& charge) {
  return charge + " Blast";
}

// The node (or, for a charge, the two nodes) of a piece named `name`; a lever works `link`,
// the name of a door (`linkKey` "Door") or a charge ("Charge"), when one is given.
std::string NodeText(const Piece& piece, const std::string& name, std::string_view linkKey = {},
                     const std::string& link = {}) {
  const std::string pos = Pair(piece.at.x, piece.at.y);
  if (piece.kind == PieceKind::Other) {
    // With exceptions turned off, text that doesn't parse gives a discarded value, which is no
    // object. {} is then written so that the list around it stays valid JSON.
    Json node = Json::parse(piece.raw, nullptr, false);
    if (!node.is_object()) return "{}";
    node["position"] = {std::round(piece.at.x * 1000) / 1000, std::round(piece.at.y * 1000) / 1000};
    return node.dump();
  }
  // A zero rotation is left out, so a node that spells out "rotation": 0 fails the comparison in
  // KnownPiece and is kept as `Other`.
  const std::string turn =
      piece.rotation != 0 ? ", \"rotation\": " + Num(piece.rotation) : std::string();
  const std::string_view tmpl = TemplateOf(piece.kind);
  if (tmpl.empty()) {
    const bool earth = piece.kind == PieceKind::Earth;
    // The usual size is filled in here, so the file holds an explicit size even for a piece whose
    // own is zero.
    const Vector2 size = BlockSize(piece);
    // The earth look is a pit's back wall: scenery, nothing collides with it.
    return "{\"name\": " + Quoted(name) + ", \"position\": " + pos + turn +
           ", \"components\": [{\"type\": \"TerrainBlock\", \"size\": " + Pair(size.x, size.y) +
           ", \"look\": " + Quoted(LookOf(piece.kind)) + (earth ? ", \"solid\": false" : "") +
           "}]}";
  }
  std::string overrides;
  // Worked out from the position at each write, so the end moves along with the piece: a door at
  // (2, 1) gets PosEnd [2, 4].
  const Vector2 end{piece.at.x, piece.at.y + kDoorTravel};
  switch (piece.kind) {
    case PieceKind::Fan:
      overrides = "{\"type\": \"AirScripts\", \"force\": " + std::to_string(kFanForce) + "}";
      break;
    case PieceKind::Door:
      // It slides up out of the way when its lever flips.
      overrides =
          "{\"type\": \"DoorScripts\", \"doorType\": \"Move\", \"PosEnd\": " + Pair(end.x, end.y) +
          "}";
      break;
    case PieceKind::Platform:
      overrides = "{\"type\": \"DoorScripts\", \"PosEnd\": " + Pair(end.x, end.y) +
                  ", \"speed\": " + Num(kPlatformSpeed) + "}";
      break;
    case PieceKind::Sensor: {
      const Vector2 size = BlockSize(piece);
      overrides = "{\"type\": \"BoxCollider2D\", \"size\": " + Pair(size.x, size.y) + "}";
      break;
    }
    case PieceKind::Lever:
      // No link means no overrides: the layout has no door or charge, or the call came from
      // PieceLine, which passes none.
      if (!link.empty())
        overrides = "{\"type\": \"LeverScripts\", " + Quoted(linkKey) + ": " + Quoted(link) + "}";
      break;
    case PieceKind::Charge:
      overrides = "{\"type\": \"Explosion\", \"_explosionBomb\": " + Quoted(Blast(name)) + "}";
      break;
    default:
      break;
  }
  std::string line = "{\"template\": " + Quoted(tmpl) + ", \"name\": " + Quoted(name) +
                     ", \"position\": " + pos + turn +
                     (overrides.empty() ? "" : ", \"overrides\": [" + overrides + "]") + "}";
  // A charge's blast shows where it goes off, kept hidden until then.
  if (piece.kind == PieceKind::Charge)
    line += ",\n  {\"template\": \"Effect_Explosion\", \"name\": " + Quoted(Blast(name)) +
            ", \"position\": " + pos + ", \"active\": false}";
  return line;
}

// The piece a layout node is, when the editor has one for it exactly: the node it would write
// for that piece is the node read, so nothing of it is lost. A charge also needs its blast, the
// node after it.
std::optional<Piece> KnownPiece(const Json& node, const Json* next) {
  // Each key is checked before it is read, because [] on a const Json must not be given a missing
  // key. A failed check is no error; the caller keeps the node as `Other`.
  if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) return std::nullopt;
  const auto at = node.contains("position") ? ReadVector(node["position"]) : std::nullopt;
  if (!at) return std::nullopt;
  Piece piece;
  piece.at = *at;
  piece.name = node["name"].get<std::string>();
  if (node.contains("rotation") && node["rotation"].is_number())
    piece.rotation = node["rotation"].get<float>();
  std::string linkKey, link;
  if (node.contains("template") && node["template"].is_string()) {
    const std::string tmpl = node["template"].get<std::string>();
    const auto t = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                                [&](const Named& n) { return n.name == tmpl; });
    if (t == std::end(kTemplates)) return std::nullopt;
    piece.kind = t->kind;
    // Only the first override is read, and only for what a piece can store. Further ones are
    // caught by the comparison at the end, since NodeText writes one at most.
    const Json* first =
        node.contains("overrides") && node["overrides"].is_array() && !node["overrides"].empty()
            ? &node["overrides"][0]
            : nullptr;
    if (first && first->is_object()) {
      if (piece.kind == PieceKind::Sensor && first->contains("size"))
        if (const auto size = ReadVector((*first)["size"])) piece.size = *size;
      // With both keys present the later one, Charge, wins. NodeText then writes a single key, the
      // comparison fails and the node is kept as `Other` with both.
      if (piece.kind == PieceKind::Lever)
        for (const char* key : {"Door", "Charge"})
          if (first->contains(key) && (*first)[key].is_string()) {
            linkKey = key;
            link = (*first)[key].get<std::string>();
          }
    }
  } else {
    const Json* comps = node.contains("components") ? &node["components"] : nullptr;
    if (!comps || !comps->is_array() || comps->size() != 1 || !(*comps)[0].is_object())
      return std::nullopt;
    const Json& block = (*comps)[0];
    if (!block.contains("look") || !block["look"].is_string() || !block.contains("size"))
      return std::nullopt;
    const auto look = std::find_if(std::begin(kLooks), std::end(kLooks), [&](const Named& n) {
      return n.name == block["look"].get<std::string>();
    });
    const auto size = ReadVector(block["size"]);
    if (look == std::end(kLooks) || !size) return std::nullopt;
    piece.kind = look->kind;
    piece.size = *size;
  }
  // The key isn't stored: LevelFileText works it out again from the kind of the piece the link
  // finds.
  piece.link = link;
  const std::string text = NodeText(piece, piece.name, linkKey, link);
  // The brackets make a list of the text, because a charge is written as two nodes with a comma
  // between. Values are compared, not text, so spacing doesn't matter but precision does: a
  // position of 1.23456 is written as 1.235 and doesn't match.
  const Json again = Json::parse("[" + text + "]", nullptr, false);
  if (!again.is_array() || again.empty() || again[0] != node) return std::nullopt;
  // A charge without exactly its own blast behind it is turned down; accepting it would make
  // LayoutFromLevelFile skip an unrelated node.
  if (piece.kind == PieceKind::Charge && (again.size() < 2 || !next || again[1] != *next))
    return std::nullopt;
  return piece;
}
}  // namespace

// Depends on the order of PieceKind: the terrain looks must stay first, with Earth as the last of
// them.
bool IsBlock(PieceKind kind) {
  return kind <= PieceKind::Earth;
}

bool IsResizable(PieceKind kind) {
  return IsBlock(kind) || kind == PieceKind::Sensor;
}

Vector2 BlockSize(const Piece& piece) {
  // Both sides must be positive for the piece's own size to count; a size with one side zero is
  // replaced as a whole.
  if (piece.size.x > 0 && piece.size.y > 0) return piece.size;
  if (piece.kind == PieceKind::Sensor) return kSensorSize;
  return piece.kind == PieceKind::Earth ? kEarthSize : kBlockSize;
}

int EditorLayout::ScoreTarget() const {
  // Three enemies and three grenades give 3000 + 2000 = 5000: a thousand for each enemy and for
  // each grenade left after the first. A score set by hand replaces this and no longer follows the
  // pieces.
  return score > 0 ? score : 1000 * Enemies() + 1000 * std::max(0, grenades - 1);
}

int EditorLayout::Enemies() const {
  return static_cast<int>(std::count_if(pieces.begin(), pieces.end(),
                                        [](const Piece& p) { return p.kind == PieceKind::Enemy; }));
}

std::optional<size_t> EditorLayout::PieceAt(Vector2 point) const {
  // Runs from the last piece to the first, so the one placed on top is found first. The test
  // before the decrement ends the loop at zero without the unsigned index wrapping round.
  for (size_t i = pieces.size(); i-- > 0;) {
    const Piece& p = pieces[i];
    const Vector2 c{p.at.x + CentreOffsetOf(p.kind).x, p.at.y + CentreOffsetOf(p.kind).y};
    const Vector2 h =
        IsResizable(p.kind) ? Vector2{BlockSize(p).x / 2, BlockSize(p).y / 2} : HalfSizeOf(p.kind);
    const Vector2 local = Unturn(point, c, p.rotation);
    // Points exactly on the edge count as hits.
    if (std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y) return i;
  }
  return std::nullopt;
}

bool EditorLayout::ThrowerAt(Vector2 point) const {
  // The thrower's position is at the feet, so the box reaches further up than down: at (-8, -4) it
  // spans -8.5 to -7.5 across and -4.2 to -2.4 in height.
  return std::fabs(point.x - thrower.x) <= 0.5f && point.y >= thrower.y - 0.2f &&
         point.y <= thrower.y + 1.6f;
}

Vector2 SnapToGrid(Vector2 v) {
  // With a grid of 0.5, 1.3 goes to 1.5. Halves round away from zero, so 0.25 goes to 0.5 and
  // -0.25 to -0.5.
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

// PieceAt asks BlockSize instead for resizable pieces, since their size varies; for those the
// values here are only the usual ones.
Vector2 HalfSizeOf(PieceKind kind) {
  switch (kind) {
    case PieceKind::Earth:
      return {kEarthSize.x / 2, kEarthSize.y / 2};
    case PieceKind::Enemy:
      return {0.45f, 0.8f};
    case PieceKind::Plank:
      return {1.5f, 0.3f};
    case PieceKind::Door:
      return {0.3f, 1.25f};
    case PieceKind::Lever:
      return {0.4f, 0.45f};
    case PieceKind::Platform:
      return {1, 0.3f};
    case PieceKind::Sensor:
      return {kSensorSize.x / 2, kSensorSize.y / 2};
    case PieceKind::Bomb:
    case PieceKind::Crate:
    case PieceKind::Drum:
    case PieceKind::ArrowBox:
    case PieceKind::Wheel:
    case PieceKind::Stock:
    case PieceKind::Fan:
    case PieceKind::Charge:
    case PieceKind::Other:
      return {0.5f, 0.5f};
    default:
      return {kBlockSize.x / 2, kBlockSize.y / 2};
  }
}

Vector2 CentreOffsetOf(PieceKind kind) {
  // An enemy and a lever stand on their position; everything else is centred on it.
  if (kind == PieceKind::Enemy) return {0, 0.8f};
  // These heights are the half heights from HalfSizeOf, which puts the box's bottom edge on the
  // position. Change the two together.
  if (kind == PieceKind::Lever) return {0, 0.45f};
  return {0, 0};
}

std::vector<std::string> NamesOf(const EditorLayout& layout) {
  // One entry per piece, at the same index. An `Other` whose node has no name, or one already
  // taken, keeps an empty entry; NodeText doesn't use the name for that kind.
  std::vector<std::string> names(layout.pieces.size());
  std::set<std::string> taken;
  // Names a file gave (and an other object's own) first: what refers to them must find them.
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    const Piece& p = layout.pieces[i];
    std::string name = p.name;
    if (p.kind == PieceKind::Other) {
      const Json node = Json::parse(p.raw, nullptr, false);
      if (node.is_object() && node.contains("name") && node["name"].is_string())
        name = node["name"].get<std::string>();
    }
    // The first piece with a name keeps it. A later one with the same name is left empty here and
    // gets a made-up name below, unless it is an `Other`.
    if (!name.empty() && taken.insert(name).second) names[i] = name;
  }
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    if (!names[i].empty() || layout.pieces[i].kind == PieceKind::Other) continue;
    const std::string_view tmpl = TemplateOf(layout.pieces[i].kind);
    const std::string base = tmpl.empty() ? "Block" : std::string(tmpl);
    // Counting starts at the piece's place in the list and goes on until a name is free: a door in
    // third place becomes "Door 3", or "Door 4" if a file already used that.
    for (size_t n = i + 1;; ++n)
      if (taken.insert(base + " " + std::to_string(n)).second) {
        names[i] = base + " " + std::to_string(n);
        break;
      }
  }
  return names;
}

std::string PieceLine(const Piece& piece, int index) {
  const std::string_view tmpl = TemplateOf(piece.kind);
  const std::string name =
      !piece.name.empty()
          ? piece.name
          : (tmpl.empty() ? std::string("Block") : std::string(tmpl)) + " " + std::to_string(index);
  const std::string line = NodeText(piece, name);
  // Cuts off a charge's second node. Without a match, find gives npos and the whole line is
  // returned.
  return line.substr(0, line.find(",\n"));
}

std::optional<size_t> LinkOf(const EditorLayout& layout, size_t lever,
                             const std::vector<std::string>& names) {
  // One pass serves both rules: the nearest candidate is remembered along the way, in case no name
  // matches. `lever` must be a valid index.
  const Piece& l = layout.pieces[lever];
  std::optional<size_t> best;
  float bestDistance = 0;
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    const Piece& p = layout.pieces[i];
    if (!Linkable(p.kind)) continue;
    if (!l.link.empty() && i < names.size() && names[i] == l.link) return i;
    const float d = (p.at - l.at).magnitude();
    // The strict comparison lets the earlier piece win when two are equally near.
    if (!best || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

std::string LevelFileText(const EditorLayout& layout) {
  // Made-up names and nearest links are written out like given ones. After reading the file back
  // they are fixed: a lever that took "Door 2" as the nearest then keeps it wherever the door is
  // moved.
  const std::vector<std::string> names = NamesOf(layout);
  // A lever works the door or charge it names, else the nearest one.
  auto linkOf = [&](size_t lever) -> std::pair<std::string, std::string> {
    const auto b = LinkOf(layout, lever, names);
    if (!b) return {};
    return {layout.pieces[*b].kind == PieceKind::Door ? "Door" : "Charge", names[*b]};
  };
  std::string s = "{\n";
  s += " \"GrenadeCount\": " + std::to_string(layout.grenades) + ",\n";
  s += " \"EliminateCount\": " + std::to_string(layout.Enemies()) + ",\n";
  s += " \"playerPosition\": " + Pair(layout.thrower.x, layout.thrower.y) + ",\n";
  s += " \"topographic\": {\"name\": \"My Level\", \"tag\": \"Topographic\", \"children\": [";
  for (size_t i = 0; i < layout.pieces.size(); ++i) {
    const Piece& p = layout.pieces[i];
    const auto [key, link] =
        p.kind == PieceKind::Lever ? linkOf(i) : std::pair<std::string, std::string>{};
    s += std::string(i ? "," : "") + "\n  " + NodeText(p, names[i], key, link);
  }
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
  // The score is compared only after grenades and pieces are read, because ScoreTarget counts
  // both. layout.score is still 0 then, so the comparison is with the worked-out value: with three
  // enemies and three grenades, 5000 in the file leaves it at 0, while 6000 is stored.
  const Json j = Json::parse(text, nullptr, false);
  if (!j.is_object()) {
    error = "not a level object";
    return std::nullopt;
  }
  // Starts from the defaults, and a field that is missing or of the wrong type leaves its default
  // in place. Only text that is no JSON object fails.
  EditorLayout layout;
  if (j.contains("GrenadeCount") && j["GrenadeCount"].is_number_integer())
    layout.grenades = std::clamp(j["GrenadeCount"].get<int>(), 1, kMaxLevelGrenades);
  if (j.contains("playerPosition"))
    if (const auto at = ReadVector(j["playerPosition"])) layout.thrower = *at;
  if (j.contains("watchRight") && j["watchRight"].is_boolean())
    layout.watchRight = j["watchRight"].get<bool>();
  if (j.contains("topographic") && j["topographic"].is_object() &&
      j["topographic"].contains("children") && j["topographic"]["children"].is_array()) {
    const Json& nodes = j["topographic"]["children"];
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Json* next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
      if (auto piece = KnownPiece(nodes[i], next)) {
        if (piece->kind == PieceKind::Charge) ++i;  // its blast is part of it
        layout.pieces.push_back(*piece);
        continue;
      }
      Piece other;
      other.kind = PieceKind::Other;
      if (nodes[i].is_object() && nodes[i].contains("position"))
        if (const auto at = ReadVector(nodes[i]["position"])) other.at = *at;
      other.raw = nodes[i].dump();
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
      // A missing or non-numeric value keeps the default of Attack, so the throw still counts and
      // the order of throws is kept.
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
