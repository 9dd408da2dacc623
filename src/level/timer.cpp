#include "level/timer.h"

namespace {
// A zero delay means the next frame. Two small sequences rather than one with an await in each
// branch: clang 14's coroutine splitter crashes on that shape at -O2 -g.
Coroutine WaitThenRun(float delay, Timer::Task task) {
  co_await WaitForSeconds{delay};
  task();
}

Coroutine NextFrameThenRun(Timer::Task task) {
  co_await NextFrame{};
  task();
}
}  // namespace

void Timer::Schedule(Component* host, float delay, Task task) {
  if (!host) return;
  // The task lives in the sequence's frame, which the engine drops with its host.
  host->StartCoroutine(delay == 0 ? NextFrameThenRun(std::move(task))
                                  : WaitThenRun(delay, std::move(task)));
}
