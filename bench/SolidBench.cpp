// Solid contacts: the pile of knocked-off figures and loose bricks that level
// 1 leaves at its brick wall (bodies of one collider each, awake for the rest
// of the level), and crates at rest on a kinematic platform that stands still.
// Trigger pairs of level 1: people riding packed in the runner's spinning
// container, and a beach ball's wide slab falling through the finish crowd's
// volumes.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

using namespace sd;

namespace {

std::unique_ptr<Engine> MakeEngine() {
  auto e = std::make_unique<Engine>(EngineOptions{});
  AddStandardSystems(*e);
  return e;
}

GameObject* Ground(Scene& s, Vec3 pos, Vec3 size, bool kinematic) {
  GameObject* g = s.CreateObject("Ground");
  g->transform().SetPosition(pos);
  g->AddComponent<BoxCollider>()->SetSize(size);
  if (kinematic) g->AddComponent<Rigidbody>()->isKinematic = true;
  return g;
}

Rigidbody* Brick(Scene& s, Vec3 pos) {
  GameObject* b = s.CreateObject("Brick");
  b->transform().SetPosition(pos);
  b->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  auto* rb = b->AddComponent<Rigidbody>();
  rb->mass = 0.5f;
  return rb;
}

int Awake(const std::vector<Rigidbody*>& bodies) {
  int n = 0;
  for (Rigidbody* rb : bodies) n += !rb->IsSleeping();
  return n;
}

}  // namespace

// 24 figures (a capsule above the feet, as the person template has it) and
// 12 bricks dropped in a heap on a ground slab.
static void BM_StepFigurePile(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  Ground(s, {0, -0.5f, 0}, {26, 1, 24}, false);
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 24; ++i) {
    GameObject* f = s.CreateObject("Person");
    f->transform().SetPosition({static_cast<float>(i % 6) * 1.3f - 3.2f, 0.2f * static_cast<float>(i / 6),
                                static_cast<float>(i / 6) * 1.3f - 2});
    auto* cap = f->AddComponent<CapsuleCollider>();
    cap->SetCenter({0, 1.3f, 0});
    cap->SetRadius(0.6f);
    cap->SetHeight(2.6f);
    auto* rb = f->AddComponent<Rigidbody>();
    rb->mass = 0.5f;
    rb->SetAngularVelocity({0.3f * static_cast<float>(i % 5), 0.8f, 0});
    bodies.push_back(rb);
  }
  for (int i = 0; i < 12; ++i)
    bodies.push_back(Brick(s, {static_cast<float>(i % 4) * 1.6f - 2.4f, 3 + static_cast<float>(i / 4), 5}));
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  // Every second the figures get a nudge, as knocked-off figures keep
  // wobbling and bumping in the level, so the pile never falls asleep.
  int64_t step = 0;
  auto nudge = [&] {
    if (step++ % 50) return;
    for (size_t i = 0; i < 24; ++i)
      bodies[i]->AddTorque({0.05f * static_cast<float>(i % 3), 0.1f, 0.05f}, ForceMode::Impulse);
  };
  for (int i = 0; i < 200; ++i) {
    nudge();
    world.Step(0.02f);
  }
  for (auto _ : state) {
    nudge();
    world.Step(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["awake"] = static_cast<double>(Awake(bodies));
}
BENCHMARK(BM_StepFigurePile)->Unit(benchmark::kMicrosecond);

// 40 crates on a kinematic platform that does not move: once settled they
// sleep, and a step costs little.
static void BM_StepCratesOnStillPlatform(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  Ground(s, {0, -0.5f, 0}, {30, 1, 30}, true);
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 40; ++i)
    bodies.push_back(Brick(s, {static_cast<float>(i % 8) * 2.0f - 7, 0.5f, static_cast<float>(i / 8) * 2.0f - 4}));
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  for (int i = 0; i < 250; ++i) world.Step(0.02f);
  for (auto _ : state) world.Step(0.02f);
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["awake"] = static_cast<double>(Awake(bodies));
}
BENCHMARK(BM_StepCratesOnStillPlatform)->Unit(benchmark::kMicrosecond);

// 40 capsule triggers on kinematic bodies of their own, packed in rows in one
// container that runs and turns every step (neighbours touch), and a box
// trigger on the container's own body that some of them overlap.
static void BM_StepCarriedRiders(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  GameObject* runner = s.CreateObject("Runner");
  runner->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* catcher = s.CreateObject("Catcher", runner);
  auto* box = catcher->AddComponent<BoxCollider>();
  box->SetSize({9, 3, 3});
  box->SetCenter({0, 1.5f, -3.5f});
  box->SetTrigger(true);
  GameObject* spread = s.CreateObject("SpreadCont", runner);
  spread->transform().SetLocalPosition({0, 2, 0});
  for (int i = 0; i < 40; ++i) {
    GameObject* p = s.CreateObject("Person", spread);
    p->transform().SetLocalPosition({static_cast<float>(i % 8) * 1.1f - 3.85f,
                                     static_cast<float>(i / 8 % 2) * 2.5f - 1.25f,
                                     static_cast<float>(i / 16) * 1.1f - 1.1f});
    p->AddComponent<Rigidbody>()->isKinematic = true;
    auto* cap = p->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.6f);
    cap->SetHeight(2.6f);
    cap->SetTrigger(true);
  }
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  int64_t step = 0;
  auto move = [&] {
    ++step;
    runner->transform().SetPosition({0, 0, 1.4f * static_cast<float>(step)});
    spread->transform().SetLocalRotation(glm::angleAxis(0.15f * static_cast<float>(step), Vec3(0, 0, 1)));
    world.Step(0.02f);
  };
  for (int i = 0; i < 50; ++i) move();
  for (auto _ : state) move();
  state.counters["pairs"] = static_cast<double>(world.pairCount());
}
BENCHMARK(BM_StepCarriedRiders)->Unit(benchmark::kMicrosecond);

// A kinematic ball carrying a 400 x 600 x 4 box trigger falls a unit a step
// through rows of static box triggers (two per crowd member, five members a
// row, a row every 3 units), overlapping one row through its middle and the
// next by its edge.
static void BM_StepSlabThroughCrowd(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  for (int row = 0; row < 40; ++row)
    for (int k = 0; k < 5; ++k) {
      GameObject* m = s.CreateObject("CrowdMember");
      m->transform().SetPosition({static_cast<float>(k) * 5 - 10, 0, static_cast<float>(row) * 3});
      for (const float grow : {0.0f, 0.4f}) {
        GameObject* v = s.CreateObject("CrowdTrigger", m);
        auto* b = v->AddComponent<BoxCollider>();
        b->SetSize({2 + grow, 4 + grow, 2 + grow});
        b->SetCenter({0, 2 + grow / 2, 0});
        b->SetTrigger(true);
      }
    }
  GameObject* ball = s.CreateObject("BeachBall");
  ball->AddComponent<Rigidbody>()->isKinematic = true;
  GameObject* slab = s.CreateObject("RunnerSlab", ball);
  auto* b = slab->AddComponent<BoxCollider>();
  b->SetSize({400, 600, 4});
  b->SetTrigger(true);
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  int64_t step = 0;
  auto fall = [&] {
    ++step;
    // Down from 250 and round again, at z 62.2: over the middle of the row at 63
    // and the back of the row at 60 (whose centres stand outside the slab).
    const float y = 250 - static_cast<float>(step % 400);
    ball->transform().SetPosition({0, y, 62.2f});
    world.Step(0.02f);
  };
  for (int i = 0; i < 20; ++i) fall();
  for (auto _ : state) fall();
  state.counters["pairs"] = static_cast<double>(world.pairCount());
}
BENCHMARK(BM_StepSlabThroughCrowd)->Unit(benchmark::kMicrosecond);
