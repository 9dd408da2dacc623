#pragma once
// The rail a moving platform (a lift, a shield) runs along: a steel track from one end of its
// run to the other, with a stop at each end, drawn under the platform so the player sees where
// it goes before it gets there. Nothing of it touches physics.

#include "platform/core/scene.h"
#include "platform/render/render_system.h"

/// Drawn on a platform's object (the Platform template carries it), for a DoorScripts of type
/// Platform. Its alpha follows the platform's sprite, so whatever hides the platform (the level
/// intro) hides its rail.
class PlatformRail : public Drawable {
 public:
  static void Bind(Binder<PlatformRail>& b);

  /// The run's two ends, world units: where the platform started and its PosEnd. False before
  /// the platform has started, or for a door that is not a platform.
  bool Ends(Float2& from, Float2& to) const;

  void Start() override;
  void Draw(RenderContext& ctx) override;

 private:
  bool m_started = false;
  Float2 m_from, m_to;
};
