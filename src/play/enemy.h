#pragma once
// Enemies: the body that blasts kill, and its flags.

#include "platform/assets.h"
#include "platform/physics.h"
#include "platform/scene.h"

/// On an enemy's "Body" object (tag "Eliminate"; child 1 is its "Head").
class EliminateScript : public Component {
 public:
  /// Which death effect of MonoUtils::_effectEnemyDie this enemy uses.
  int IdEnemy = 0;
  /// Layers the danger watch looks at.
  LayerMask layer_taget = Physics2D::kDefaultRaycastLayers;
  /// Killed: set once, by the first blast (or fall) that kills it.
  bool isForce = false;
  /// A grenade hit it directly as its first contact (the bonus is paid once).
  bool isHead = false;

  static void Bind(Binder<EliminateScript>& b) {
    b.Field("IdEnemy", &EliminateScript::IdEnemy);
    b.Field("layer_taget", &EliminateScript::layer_taget);
  }
};
