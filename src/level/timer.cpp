#include "level/timer.h"

namespace {
Coroutine Run(float delay, Timer::Task task) {
  if (delay == 0) {
    co_await NextFrame{};
  } else {
    co_await WaitForSeconds{delay};
  }
  task();
}
}  // namespace

void Timer::Schedule(Component* host, float delay, Task task) {
  if (!host) return;
  // The task lives in the sequence's frame, which the engine drops with its host.
  host->StartCoroutine(Run(delay, std::move(task)));
}
