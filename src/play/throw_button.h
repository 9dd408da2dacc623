#pragma once
// The HUD's throw button, for players who chose "Throw with: Button" in the options: letting go
// of a drag then only aims, and this button throws the aimed grenade. It shows only in that
// mode, and only while a grenade is in hand to be thrown.

#include "platform/core/assets.h"
#include "platform/core/scene.h"

class ShootScripts;

/// On a plain holder object. Template field "body": the button itself (its Image, Button and
/// label), shown and hidden; default: the holder's first child.
class ThrowButton final : public Component {
 public:
  Ref<GameObject> body;

  void Start() override;
  void Update() override;
  /// Throws the grenade in hand along the current aim (a no-op without one).
  void Throw();

  static void Bind(Binder<ThrowButton>& b);

 private:
  bool Wanted() const;
};
