#pragma once
// How a fan looks at work: its blades turn and streaks of air rise through its trigger, so the
// player can see where the draft is. Neither touches physics.

#include "platform/core/scene.h"
#include "platform/render/render_system.h"

/// Turns its object about z at a steady rate of game time (the fan's blades).
class Spinner : public Component {
 public:
  /// Degrees per second, counter-clockwise.
  float degreesPerSecond = 360;

  static void Bind(Binder<Spinner>& b);
  void Update() override;
};

/// Draws light streaks rising through the trigger box on its own object (a fan's draft, which
/// blows world up). Streak positions follow game time, so a paused game shows still air.
class AirStream : public Drawable {
 public:
  /// Streaks side by side across the box.
  int lanes = 3;
  /// World units per second the streaks rise.
  float riseSpeed = 2.5f;
  /// Streak length and width, world units.
  float streakLength = 0.7f;
  float streakWidth = 0.07f;
  Color color{1, 1, 1, 0.6f};
  /// The faint band filling the box.
  Color bandColor{1, 1, 1, 0.08f};

  static void Bind(Binder<AirStream>& b);
  void Draw(RenderContext& ctx) override;
};
