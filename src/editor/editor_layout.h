#pragma once
// What the level editor edits: the pieces a player has placed, where the thrower stands and how
// many grenades the level gives. It knows nothing of the screen, so the rules of building a
// level (snapping, which piece a tap picks, the file it becomes) can be tested on their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "play/attacks.h"

/// `Other` is an object of a level the editor has no piece for (a level made by hand or
/// imported): it is shown and can be moved or deleted, and is written back as it was.
enum class PieceKind {
  Grass,
  Rock,
  Wood,
  Metal,
  Earth,
  Enemy,
  Bomb,
  Crate,
  Drum,
  ArrowBox,
  Wheel,
  Plank,
  Stock,
  Fan,
  Door,
  Lever,
  Charge,
  Platform,
  Sensor,
  Other
};

struct Piece {
  Piece() = default;
  Piece(PieceKind k, Vector2 a, float turn = 0) : kind(k), at(a), rotation(turn) {}

  PieceKind kind = PieceKind::Grass;
  /// The piece's position in the level (world units): a block's centre, an enemy's feet.
  Vector2 at;
  /// Degrees, counter-clockwise.
  float rotation = 0;
  /// A terrain block's size (world units); zero: the look's usual size.
  Vector2 size;
  /// An `Other` object's node, JSON text, written back with only its position changed.
  std::string raw;
  /// The object's name in the level file; empty: one is made up ("Door 3"). A name read from a
  /// file is kept, so what refers to it by name still finds it.
  std::string name;
  /// A lever's door or charge, by name; empty (or gone): the nearest door or charge.
  std::string link;
};

/// True for the terrain looks.
bool IsBlock(PieceKind kind);
/// True for what can be made longer and shorter: the blocks and the ground sensor.
bool IsResizable(PieceKind kind);
/// A block's or sensor's size: its own, or the usual one.
Vector2 BlockSize(const Piece& piece);
/// How far a door slides open and a platform travels (world units, upwards).
inline constexpr float kDoorTravel = 3;

struct EditorLayout {
  std::vector<Piece> pieces;
  Vector2 thrower{-8, -4};
  int grenades = 3;
  bool watchRight = false;
  /// The score target; 0: worked out from the layout (a win with one grenade is three stars).
  int score = 0;
  /// The throws of a test-play win: the level's solution. Empty while it is not proven.
  std::vector<Attack> solution;

  bool proven() const { return !solution.empty(); }
  /// The score target the level file gets.
  int ScoreTarget() const;

  /// The number of enemies placed: the level's kill count.
  int Enemies() const;
  /// The topmost piece (the last placed) whose shape holds `point`; nullopt when none does.
  std::optional<size_t> PieceAt(Vector2 point) const;
  /// True when `point` is on the thrower's marker.
  bool ThrowerAt(Vector2 point) const;
};

/// The grid pieces snap to, world units.
inline constexpr float kEditorGrid = 0.5f;
/// The nearest grid point to `v`.
Vector2 SnapToGrid(Vector2 v);

/// The template a placed piece instantiates ("Enemy", ...); empty for a terrain block.
std::string_view TemplateOf(PieceKind kind);
/// A terrain block's look ("grass", ...); empty for a template piece.
std::string_view LookOf(PieceKind kind);
/// The half extents of a piece's shape and its centre's offset from its position, for taps.
Vector2 HalfSizeOf(PieceKind kind);
Vector2 CentreOffsetOf(PieceKind kind);
/// The layout node of one piece on its own (no lever link, a charge without its blast), one
/// line of a level file; named after `index` unless it has a name.
std::string PieceLine(const Piece& piece, int index);
/// The names the pieces have in the level file, in order: their own, else made up, all
/// different.
std::vector<std::string> NamesOf(const EditorLayout& layout);
/// The door or charge the lever at `lever` works: the one its link names, else the nearest;
/// nullopt when the layout has none.
std::optional<size_t> LinkOf(const EditorLayout& layout, size_t lever,
                             const std::vector<std::string>& names);
/// The door or charge the lever at `lever` works: the one its link names, else the nearest;
/// nullopt when the layout has none.
std::optional<size_t> LinkOf(const EditorLayout& layout, size_t lever,
                             const std::vector<std::string>& names);

/// The level file of a layout, written as the shipped levels are (one line per layout object),
/// with its solution as `attacks` once proven.
std::string LevelFileText(const EditorLayout& layout);
/// The layout of a level file's text (one the editor wrote, or any valid level: what it has no
/// piece for is kept as `Other`). Nullopt with the reason when the text is no level object.
std::optional<EditorLayout> LayoutFromLevelFile(std::string_view text, std::string& error);
