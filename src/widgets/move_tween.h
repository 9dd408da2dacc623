#pragma once
// Settings and completion of the game's path-moving tweens.
//
// TweenArgs is the record a designer fills for a moving tween; Options() turns it into the
// TweenOptions of platform/tween.h. OnComplete sits on an object that a path move carries away (a
// coin flying to the balance); the move's completion callback "OnMoveComplete" removes it.

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/core/tween.h"

/// A moving tween's settings: `speed` in world units per second (the move takes as long as its way
/// needs at that speed), the loop type and the ease curve.
struct TweenArgs {
  float speed = 0.7f;
  LoopType loopType = LoopType::none;
  EaseType easeType = EaseType::Linear;

  /// The options of a move with these settings (on game time, world space).
  TweenOptions Options() const;

  /// Fields "speed", "loopType" ("none", "loop", "pingPong") and "easeType" (a curve name such as
  /// "linear" or "easeInCubic").
  static void Bind(Binder<TweenArgs>& b);
};

/// Destroys its own object (at the end of the frame) when "OnMoveComplete" is called on it, by
/// SendMessage or directly.
class OnComplete : public Component, public MessageReceiver {
 public:
  OnComplete();
  void OnMoveComplete();
};
