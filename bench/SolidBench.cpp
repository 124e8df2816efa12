// Solid contacts: the pile of knocked-off figures and loose bricks that level
// 1 leaves at its brick wall (bodies of one collider each, awake for the rest
// of the level), and crates at rest on a kinematic platform that stands still.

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
