#pragma once
// A block of level terrain in one line of a level file: a size and a look.
//
//   {"name": "Ledge", "position": [6, -2], "components": [
//     {"type": "TerrainBlock", "size": [4, 0.6], "look": "rock"}]}
//
// The block is a rectangle centred on its object (turn the object for a slope). When it wakes it
// gives its object the drawing (a TerrainPiece in the look's colours) and, when `solid`, a box
// collider of the same size, so a level author never writes points or colliders for plain
// terrain. Odd shapes still use a TerrainPiece and their own colliders.

#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

/// The looks terrain comes in. Each look is only colours and trim: every look has the same
/// friction, so a level plays the same whatever it is dressed in.
enum class TerrainLook : int32_t {
  Grass = 0,  // earth with a grass top: open ground
  Rock = 1,   // grey stone: walls, ledges, caves
  Wood = 2,   // timber: shelves, towers, bunkers
  Metal = 3,  // riveted steel: bunkers and machinery
  Earth = 4,  // bare earth: pit walls, the backs of holes
  Snow = 5,   // icy rock under a snow top: the winter levels
};

template <>
struct EnumNames<TerrainLook> {
  static constexpr const char* kNames[] = {"grass", "rock", "wood", "metal", "earth", "snow"};
  static constexpr const char* const* names = kNames;
  static constexpr int count = 6;
};

class TerrainBlock : public Component {
 public:
  /// Friction of every block's collider.
  static constexpr float kFriction = 0.9f;
  /// A side shorter than this (or not a number) is raised to it: a block always has area.
  static constexpr float kMinSide = 0.05f;
  /// The longest side a block may have, world units.
  static constexpr float kMaxSide = 1000;
  /// Seams or rivets along one side at most; longer blocks space them out.
  static constexpr int kMaxDetails = 48;

  /// Width and height, world units.
  Vector2 size{1, 1};
  TerrainLook look = TerrainLook::Rock;
  /// False for scenery behind the play (the back wall of a pit): drawn, never collided with.
  bool solid = true;

  static void Bind(Binder<TerrainBlock>& b);

  void Awake() override;

 private:
  // Seams, rivets or strata over the fill, so the looks read apart at a glance.
  void AddDetail(float w, float h, int order);
};
