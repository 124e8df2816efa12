// The letter stack's costs: the frame of a climb in which the runner lays a
// block (a road cell copied with its labels, the vertical offset tick), and a
// physics step with many thrown-off blocks in the air.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "BenchEngine.h"
#include "level_objects/RoadCell.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"
#include "runner/StackCarrier.h"

using namespace sd;

namespace {

std::unique_ptr<Engine> MakeEngine() { return bench::MakeContentEngine(); }

}  // namespace

// The shipped runner in a climb of two blocks: the second block is laid five
// frames (0.16 s) after the first, and that frame is timed. The climb then
// ends and its blocks are removed before the next one.
static void BM_ClimbFrameThatLaysABlock(benchmark::State& state) {
  auto engine = MakeEngine();
  GameObject* proto = engine->assets().LoadTemplate("prefabs/runner.json");
  GameObject* runner = Instantiate(*proto);
  auto* cp = runner->GetComponent<game::CarPlayer>();
  cp->dragOn = true;  // the vertical offset routine ticks
  engine->Frame();
  Scene& s = engine->scene();
  GameObject* carrier = &cp->boxCarrier->gameObject();
  auto clearSpent = [&] {
    std::vector<GameObject*> spent;
    for (const auto& root : s.roots())
      if (root->GetComponent<game::RoadCell>()) spent.push_back(root.get());
    for (GameObject* o : spent) Destroy(o);
    engine->Frame();
  };
  // Which frame after the contact lays the second block.
  int layFrame = 0;
  {
    cp->ClimbTriggerHit(2);
    int before = carrier->childCount();
    for (int f = 1; f <= 10 && !layFrame; ++f) {
      engine->Frame();
      if (carrier->childCount() > before) layFrame = f;
      before = carrier->childCount();
    }
    engine->RunFrames(30);
    clearSpent();
  }
  int64_t laid = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cp->boxCarrier->activeCell->Assign(10, 0, false, 0);
    cp->ClimbTriggerHit(2);  // lays the first block at once
    engine->RunFrames(layFrame - 1);
    const int before = carrier->childCount();
    state.ResumeTiming();
    engine->Frame();
    state.PauseTiming();
    laid += carrier->childCount() > before ? 1 : 0;
    engine->RunFrames(30);  // the climb ends
    clearSpent();
    state.ResumeTiming();
  }
  state.counters["laid/frame"] =
      benchmark::Counter(static_cast<double>(laid) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ClimbFrameThatLaysABlock)->Unit(benchmark::kMicrosecond);

// N blocks thrown off the stack (non-kinematic, an impulse up and aside) over
// a ground; they are thrown again every 1.2 s so that the step keeps paying
// for bodies in flight and in contact.
static void BM_PhysicsStepThrownBlocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  GameObject* ground = s.CreateObject("Ground");
  ground->transform().SetPosition({0, -1, 0});
  ground->AddComponent<BoxCollider>()->SetSize({200, 2, 400});
  GameObject* proto = engine->assets().LoadTemplate("prefabs/roadcell.json");
  std::vector<game::RoadCell*> cells;
  for (int i = 0; i < n; ++i)
    cells.push_back(Instantiate(*proto, nullptr,
                                Vec3{static_cast<float>(i % 10) * 5 - 25, 3, static_cast<float>(i / 10) * 5},
                                Quat{1, 0, 0, 0})
                        ->GetComponent<game::RoadCell>());
  auto throwAll = [&] {
    for (int i = 0; i < n; ++i) {
      cells[static_cast<size_t>(i)]->transform().SetPosition(
          {static_cast<float>(i % 10) * 5 - 25, 3, static_cast<float>(i / 10) * 5});
      cells[static_cast<size_t>(i)]->rb->isKinematic = true;
      cells[static_cast<size_t>(i)]->StartDecrease();
    }
  };
  engine->Frame();
  throwAll();
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  int steps = 0;
  for (auto _ : state) {
    if (++steps % 60 == 0) {
      state.PauseTiming();
      throwAll();
      state.ResumeTiming();
    }
    world.Step(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(n);
}
BENCHMARK(BM_PhysicsStepThrownBlocks)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// A frame of a scene holding N idle blocks (laid blocks left in a level).
static void BM_FrameWithIdleBlocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto engine = MakeEngine();
  GameObject* proto = engine->assets().LoadTemplate("prefabs/roadcell.json");
  for (int i = 0; i < n; ++i) {
    auto* c = Instantiate(*proto, nullptr, Vec3{0, static_cast<float>(i) * 4, 0}, Quat{1, 0, 0, 0})
                  ->GetComponent<game::RoadCell>();
    c->bc->SetEnabled(false);
  }
  engine->Frame();
  for (auto _ : state) engine->Frame();
}
BENCHMARK(BM_FrameWithIdleBlocks)->Arg(10)->Arg(300)->Unit(benchmark::kMicrosecond);
