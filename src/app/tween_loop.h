#pragma once
// A motion that runs for as long as its object lives: a coin that bobs, a star that turns, a
// title that breathes. Set up from template data, started when the object starts.

#include "platform/core/assets.h"
#include "platform/core/easing.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

/// Starts looping tweens on its object in Start and lets them run until the object dies. Each
/// non-zero part runs as its own tween, side by side:
///   "move"   [x, y]   world units: back and forth between the start and start + move (local)
///   "rotate" degrees  turns by this much, then back (pingPong) or on and on (loop)
///   "scale"  [x, y]   grows to this local scale and back
/// Other fields: "time" (seconds of game time for one way), "delay" (seconds before the first
/// run), "ease" (a curve name such as "easeInOutQuad"; unknown names fail the load), "loop"
/// ("pingPong" or "loop").
class TweenLoop final : public Component {
 public:
  Vector3 move;
  float rotate = 0.0f;
  Vector3 scale;
  float time = 1.0f;
  float delay = 0.0f;
  EaseType ease = EaseType::EaseInOutQuad;
  LoopType loop = LoopType::pingPong;

  void Start() override;
  static void Bind(Binder<TweenLoop>& b);
};
