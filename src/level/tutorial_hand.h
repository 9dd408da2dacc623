#pragma once
// The first level's tutorial hand: a finger goes down ahead of the thrower, on the line of the
// aim, then drags around the thrower's hand, and a ghost of the aim arrow turns with it as the
// real aim does (by as many degrees as the finger turns around the hand), then lets go. Players
// who expect to pull back from the hero see the gesture the game really takes. It loops until
// the tip is put away; it draws only and touches nothing.

#include "platform/core/scene.h"
#include "platform/render/render_system.h"

class TutorialHand : public Drawable {
 public:
  /// Seconds of real time one loop of the gesture takes.
  static constexpr float kCycle = 3.8f;
  /// World units from the thrower's hand to the finger.
  static constexpr float kRadius = 3.0f;

  /// The thrower's hand point (world units) and its aim when the tip came up (degrees).
  Float2 pivot;
  int baseAim = 45;

  /// Where the gesture is `seconds` into a loop: the finger (world units), the aim it gives
  /// (degrees, while the finger is down), how far the finger is pressed (0..1) and the hand's
  /// opacity.
  struct Pose {
    Float2 finger;
    float aim = 0;
    bool down = false;
    float press = 0;
    float alpha = 0;
  };
  Pose PoseAt(float seconds) const;

  static void Bind(Binder<TutorialHand>& b);
  void Start() override;
  void Draw(RenderContext& ctx) override;

 private:
  double m_since = 0;
};
