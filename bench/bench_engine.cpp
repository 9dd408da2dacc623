// One frame of a busy scene: 10,000 active components with Update and 1,000 sequences waiting
// on game time.
#include <benchmark/benchmark.h>

#include "support/harness.h"

namespace {
class Spinner : public Component {
 public:
  float angle = 0;
  void Update() override { angle += Time::deltaTime(); }
};

class Sleeper : public Component {
 public:
  Coroutine Sleep() {
    for (;;)
      co_await WaitForSeconds{1000};
  }
  void Start() override { StartCoroutine(Sleep()); }
};

void BM_Frame(benchmark::State& state) {
  GameHarness game;
  for (int i = 0; i < 1000; ++i) {
    GameObject* o = GameObject::Create("Busy");
    for (int k = 0; k < 10; ++k)
      o->AddComponent<Spinner>();
    o->AddComponent<Sleeper>();
  }
  game.Frame();  // every Start runs once
  for (auto _ : state)
    game.Frame();
  state.counters["coroutines"] = static_cast<double>(game.engine().RunningCoroutines());
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);
}  // namespace
