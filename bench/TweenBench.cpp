// Tween stepping cost: many ping-pong scale tweens, as pulsing HUD objects and
// level props run them, stepped one frame at a time.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

using namespace sd;

static void BM_TweenStep(benchmark::State& state) {
  Engine engine({});
  AddStandardSystems(engine);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* o = engine.scene().CreateObject("Pulse");
    Tween::ScaleTo(o, {1.2f, 1.2f, 1.2f}).Time(0.2f).Loop(Loop::PingPong);
  }
  TweenSystem& tweens = TweenSystem::Get();
  for (auto _ : state) tweens.Step(1.0f / 30);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweenStep)->Arg(100)->Arg(2000);
