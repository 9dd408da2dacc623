#pragma once
// What the level editor edits: the pieces a player has placed, where the thrower stands and how
// many grenades the level gives. It knows nothing of the screen, so the rules of building a
// level (snapping, which piece a tap picks, the file it becomes) can be tested on their own.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

enum class PieceKind { Grass, Rock, Wood, Metal, Earth, Enemy, Bomb, Crate, Drum };

struct Piece {
  PieceKind kind = PieceKind::Grass;
  /// The piece's position in the level (world units): a block's centre, an enemy's feet.
  Vector2 at;
};

struct EditorLayout {
  std::vector<Piece> pieces;
  Vector2 thrower{-8, -4};
  int grenades = 3;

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
/// The layout node of one piece, one line of the level file.
std::string PieceLine(const Piece& piece, int index);

/// The level file of a layout, written as the shipped levels are (one line per layout object),
/// with no stored solution yet. Its score target makes a win with one grenade three stars.
std::string LevelFileText(const EditorLayout& layout);
