#pragma once
// Delayed calls owned by a component.

#include <functional>

#include "platform/core/scene.h"

class Timer {
 public:
  using Task = std::function<void()>;
  /// Runs `task` once, `delay` seconds of game time from now (the wait stops while game time is
  /// frozen), or on the next frame when `delay` is 0. The call belongs to `host`: if `host` is
  /// destroyed (or its object deactivated) first, the task never runs.
  static void Schedule(Component* host, float delay, Task task);
};
