// Physics costs the game pays every step: a level's floor volumes with one
// moving runner, building those volumes, and the procedural hoop net.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

using namespace sd;

namespace {

constexpr int kVolumes = 5600;

std::unique_ptr<Engine> MakeEngine() {
  auto e = std::make_unique<Engine>(EngineOptions{});
  AddStandardSystems(*e);
  return e;
}

// 5,600 trigger volumes in 70 rows of 80 along z, as a long level lays out its floors.
GameObject* Floors(Scene& s) {
  GameObject* level = s.CreateObject("Level");
  for (int i = 0; i < kVolumes; ++i) {
    GameObject* o = s.CreateObject("Floor", level);
    o->SetTag("FloorRunningTrigger");
    o->transform().SetPosition({static_cast<float>(i % 70) * 4.0f - 140, 0, static_cast<float>(i / 70) * 4.0f});
    auto* b = o->AddComponent<BoxCollider>();
    b->size = {4, 1, 4};
    b->isTrigger = true;
  }
  return level;
}

struct Counter : Component {
  int64_t events = 0;
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
};

}  // namespace

static void BM_StepStaticTriggersOneKinematic(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  Floors(s);
  GameObject* runner = s.CreateObject("CarPlayer");
  auto* rb = runner->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  auto* box = runner->AddComponent<BoxCollider>();
  box->size = {1, 1, 1};
  box->isTrigger = true;
  auto* counter = runner->AddComponent<Counter>();
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  float z = 0;
  for (auto _ : state) {
    z += 70 * 0.02f;  // 70 units per second
    if (z > 270) z = 0;
    runner->transform().SetPosition({0, 0.5f, z});
    world.Step(0.02f);
  }
  state.counters["events"] = benchmark::Counter(static_cast<double>(counter->events));
  state.counters["colliders"] = static_cast<double>(world.colliderCount());
}
BENCHMARK(BM_StepStaticTriggersOneKinematic)->Unit(benchmark::kMicrosecond);

static void BM_Create5600TriggerVolumesInOneFrame(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  for (auto _ : state) {
    GameObject* level = Floors(s);
    engine->Frame();  // the first step builds them into the physics world
    state.PauseTiming();
    sd::Destroy(level);
    engine->Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Create5600TriggerVolumesInOneFrame)->Unit(benchmark::kMillisecond);

// The hoop net: a ring of 12 points and five rings below, each point of rings
// 0..4 joined by two springs to the ring below (72 bodies, 120 joints).
static void BM_StepSpringNet(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  GameObject* net = s.CreateObject("Net");
  std::vector<std::vector<GameObject*>> rings;
  float r = 0.55f, y = 0;
  for (int ring = 0; ring < 6; ++ring) {
    if (ring > 0) r = std::max(r - 0.25f, 0.1f);
    rings.emplace_back();
    for (int i = 0; i < 12; ++i) {
      const float k = ring == 0 ? static_cast<float>(i) : static_cast<float>(i) + 0.5f;
      const float a = 2 * kPi * k / 12;
      GameObject* dot = s.CreateObject("dot", net);
      dot->transform().SetLocalPosition({r * std::cos(a), y, r * std::sin(a)});
      dot->AddComponent<SphereCollider>()->radius = 0.02f;
      auto* body = dot->AddComponent<Rigidbody>();
      body->isKinematic = ring == 0;  // the top ring holds the net up
      body->mass = 0.1f;
      rings.back().push_back(dot);
    }
    y -= 0.5f;
  }
  for (int ring = 0; ring < 5; ++ring)
    for (int a = 0; a < 12; ++a) {
      const int b = (a + 1) % 12;
      for (GameObject* other : {rings[ring + 1][b], rings[ring + 1][a]}) {
        auto* j = rings[ring][a]->AddComponent<SpringJoint>();
        j->connectedBody = other->GetComponent<Rigidbody>();
        j->autoConfigureConnectedAnchor = false;
        j->spring = 10;
      }
    }
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  for (auto _ : state) world.Step(0.02f);
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["joints"] = static_cast<double>(world.jointCount());
}
BENCHMARK(BM_StepSpringNet)->Unit(benchmark::kMicrosecond);
