#pragma once
// Tweens: an object's position, scale or rotation, or a plain value handed to a callback, moved
// from where it is to where it should be over a number of seconds along an ease curve.
//
//   Tween::MoveTo(rocket, {0, 0, 0}, 1.0f, {.ease = EaseType::EaseInCubic,
//                                            .onComplete = [this] { Explosion(); }});
//   Tween::ShakePosition(cam, Vector3::one() * 0.05f, 0.8f);
//   Tween::ValueTo(this, 1, 2, 3, [this](float a) { Scale(a); }, {.ignoreTimeScale = true});
//
// Clocks: a tween runs on game time (Time::deltaTime: it slows with the time scale and stops at
// 0) unless `ignoreTimeScale` asks for real time (Time::unscaledDeltaTime: it runs while the game
// is paused). Every duration and delay is in seconds of the tween's own clock. Positions are world
// units (world space unless `isLocal`), rotations degrees about z, scales the local scale.
//
// When tweens move: all tweens advance once a frame, after LateUpdate, in the order they were
// created. A tween started during a frame (in Update, a coroutine, a callback of another tween,
// or between frames in a test) first advances on the next frame, by that frame's delta, so it
// ends `delay + time` seconds after the frame it was started in. Nothing is applied at the call:
// the start values (position, scale, rotation) are read when the tween begins, after its delay,
// so a delayed move starts from wherever the object is by then.
//
// Endings: a tween that is not looping lands exactly on its target value (not merely close) on
// the frame its time is up, then calls `onComplete` once and is gone. Looping tweens never end
// and never call `onComplete`; Stop them.
//
// Lifetime: a tween belongs to an object and dies with it. Once its object (or the owner passed
// to ValueTo) is destroyed, or has been handed to Destroy, it calls nothing more and is removed.
// While its object is inactive in the hierarchy a tween holds still and its clock does not run.
//
// Tweens of one kind on one object: when a move, scale, rotate or shake tween begins on an
// object where another tween of the same kind has begun and still runs, the newer one replaces
// it (the older stops without calling anything), so two moves never fight over a position.
// Tweens still waiting out their delay do not count, and value tweens always run side by side.
// A shake that is replaced or stopped first puts its object back at its rest position, so shakes
// started on top of each other never leave the camera off its place.
//
// Callbacks (`onStart`, `onComplete`, ValueTo's `onUpdate`) run inside the tween pass; they may
// start, stop and count tweens and destroy objects freely. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/easing.h"
#include "platform/core/math.h"

class Object;
class GameObject;

/// Identifies one tween for Tween::Stop; 0 means none (the tween could not start).
using TweenId = uint64_t;

/// What a looping tween does when its time is up.
enum class LoopType {
  none,      // ends
  loop,      // jumps back to its start value and runs again
  pingPong,  // runs back to its start value along the same curve, then forward again, ...
};

/// The kinds of tween, for Stop and Count.
enum class TweenType { Move, Scale, Rotate, Shake, Value };

struct TweenOptions {
  /// Seconds on the tween's clock before it begins; loops wait only before their first run.
  float delay = 0;
  /// The curve from start to target; linear unless set. A curve by name:
  /// `.ease = EaseTypeFromName("easeInCubic")`. Shakes ignore it.
  EaseType ease = EaseType::Linear;
  LoopType loopType = LoopType::none;
  /// Real time instead of game time (see the top of this file).
  bool ignoreTimeScale = false;
  /// Moves, rotations and shakes act on the local pose (relative to the parent) instead of the
  /// world pose. Scales are always local.
  bool isLocal = false;
  /// Moves only: when above 0, the move takes as long as its way (a straight line, or a path)
  /// needs at this many world units per second, measured when it begins; `time` is ignored.
  float speed = 0;
  /// Called once when the tween begins (after its delay), before its first step.
  std::function<void()> onStart = nullptr;
  /// Called once after the last step of a tween that ends; never for a stopped, replaced,
  /// looping or orphaned tween.
  std::function<void()> onComplete = nullptr;
};

namespace Tween {
/// Moves `target` to `position` (world units) over `time` seconds.
TweenId MoveTo(GameObject* target, Vector3 position, float time, TweenOptions options = {});
/// Moves `target` by `amount` from where it is when the tween begins.
TweenId MoveBy(GameObject* target, Vector3 amount, float time, TweenOptions options = {});
/// Moves `target` from where it is through each point of `path` in turn, along straight
/// segments at an even pace (the ease shapes the pace over the whole way), ending exactly on
/// the last point. An empty path makes a tween that only waits out its time.
TweenId MoveAlongPath(GameObject* target, std::vector<Vector3> path, float time,
                      TweenOptions options = {});
/// Changes `target`'s local scale to `scale`.
TweenId ScaleTo(GameObject* target, Vector3 scale, float time, TweenOptions options = {});
/// Turns `target` to `eulerZ` degrees about z the short way round (at most 180 degrees); it
/// lands on exactly `eulerZ`.
TweenId RotateTo(GameObject* target, float eulerZ, float time, TweenOptions options = {});
/// Turns `target` by `degrees` about z (any amount: 720 is two full turns), counter-clockwise
/// for positive values.
TweenId RotateBy(GameObject* target, float degrees, float time, TweenOptions options = {});

/// Shakes `target`'s position around where it rests when the shake begins: each step puts it at
/// a random offset of up to ±`amount` on each axis, shrinking linearly to nothing by the end,
/// and the last step puts it back exactly at its rest position. Offsets come from the game's
/// seeded random source (platform/random.h), so a seeded run shakes the same way every time.
TweenId ShakePosition(GameObject* target, Vector3 amount, float time, TweenOptions options = {});

/// Moves a value from `from` to `to`, calling `onUpdate` with it at every step (the last call
/// gets exactly `to`). `owner` is a GameObject or a Component: the tween belongs to that object
/// (for Stop and Count) and dies when the owner is destroyed.
TweenId ValueTo(Object* owner, float from, float to, float time,
                std::function<void(float)> onUpdate, TweenOptions options = {});
TweenId ValueTo(Object* owner, Vector3 from, Vector3 to, float time,
                std::function<void(Vector3)> onUpdate, TweenOptions options = {});
TweenId ValueTo(Object* owner, Color from, Color to, float time,
                std::function<void(Color)> onUpdate, TweenOptions options = {});

/// Stops tweens at once, where they are; nothing is called (a shake is put back at rest).
void Stop(TweenId id);
void Stop(GameObject* target);
void Stop(GameObject* target, TweenType type);

/// Tweens on `target` not yet ended, those waiting out their delay included.
int Count(GameObject* target);
int Count(GameObject* target, TweenType type);
/// True while the tween has not ended, been stopped or died with its object.
bool IsRunning(TweenId id);
}  // namespace Tween
