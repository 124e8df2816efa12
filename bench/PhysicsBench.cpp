// Physics costs the game pays every step: a level's floor volumes with one
// moving runner, building those volumes, and the procedural hoop net.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BenchEngine.h"
#include "platform/Engine.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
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
    b->SetSize({4, 1, 4});
    b->SetTrigger(true);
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
  box->SetSize({1, 1, 1});
  box->SetTrigger(true);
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

namespace {

// The hoop net: a ring of 12 points and five rings below, each point of rings
// 0..4 joined by two springs to the ring below (72 bodies, 120 joints).
// Returns the top ring, which holds the net up.
std::vector<GameObject*> SpringNet(Scene& s) {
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
      dot->AddComponent<SphereCollider>()->SetRadius(0.02f);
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
  return rings[0];
}

size_t AwakeBodies(GameObject& net) {
  size_t n = 0;
  for (Rigidbody* rb : net.GetComponentsInChildren<Rigidbody>())
    if (!rb->isKinematic && !rb->IsSleeping()) ++n;
  return n;
}

}  // namespace

// The net left alone: after some seconds of game time it falls asleep, and a
// step costs little. Reported beside the awake net below.
static void BM_StepSpringNetResting(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<GameObject*> top = SpringNet(engine->scene());
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  for (auto _ : state) world.Step(0.02f);
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["joints"] = static_cast<double>(world.jointCount());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*top[0]->parent()));
}
BENCHMARK(BM_StepSpringNetResting)->Unit(benchmark::kMicrosecond);

// The net as the game has it: its hoop (the top ring) sways, so the net never
// comes to rest.
static void BM_StepSpringNetAwake(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<GameObject*> top = SpringNet(engine->scene());
  GameObject* net = top[0]->parent();
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  float t = 0;
  for (auto _ : state) {
    t += 0.02f;
    net->transform().SetPosition({0.3f * std::sin(t * 3), 0, 0.3f * std::cos(t * 2)});
    world.Step(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["joints"] = static_cast<double>(world.jointCount());
  state.counters["awake"] = static_cast<double>(AwakeBodies(*net));
}
BENCHMARK(BM_StepSpringNetAwake)->Unit(benchmark::kMicrosecond);

namespace {

// The game's own hoop (prefabs/hoop.json: its Net builds 72 points and 120
// springs from the point and line templates, with their masses, drag and
// colliders) over a floor volume, as level 2 places it; built by one frame.
GameObject* GameHoop(Engine& e) {
  Scene& s = e.scene();
  GameObject* floor = s.CreateObject("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  auto* f = floor->AddComponent<BoxCollider>();
  f->SetSize({8, 1, 8});
  f->SetTrigger(true);
  GameObject* hoop = Instantiate(*e.assets().LoadTemplate("prefabs/hoop.json"), nullptr);
  e.Frame();
  return hoop;
}

}  // namespace

// The game's net from the moment it is built: it falls into shape and goes
// to sleep after some seconds. Each iteration is the first 4 s of game time
// (200 steps) of a fresh net, every frame's work included (the lines follow
// their points).
static void BM_StepSpringNetHoopSettling(benchmark::State& state) {
  auto engine = bench::MakeContentEngine();
  size_t awake = 0, joints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* hoop = GameHoop(*engine);
    state.ResumeTiming();
    for (int i = 0; i < 120; ++i) engine->Frame();  // 4 s at 30 frames a second
    state.PauseTiming();
    awake = AwakeBodies(*hoop);
    joints = engine->Get<PhysicsWorld>().jointCount();
    sd::Destroy(hoop);
    engine->Frame();
    state.ResumeTiming();
  }
  state.counters["awakeAfter4s"] = static_cast<double>(awake);
  state.counters["joints"] = static_cast<double>(joints);
}
BENCHMARK(BM_StepSpringNetHoopSettling)->Unit(benchmark::kMillisecond);

// The game's net asleep, a frame at a time (nothing touches it: the frames
// of a level in which the net hangs still).
static void BM_StepSpringNetHoopAsleep(benchmark::State& state) {
  auto engine = bench::MakeContentEngine();
  GameObject* hoop = GameHoop(*engine);
  for (int i = 0; i < 300; ++i) engine->Frame();  // 10 s: long asleep
  for (auto _ : state) engine->Frame();
  state.counters["awake"] = static_cast<double>(AwakeBodies(*hoop));
  state.counters["joints"] = static_cast<double>(engine->Get<PhysicsWorld>().jointCount());
}
BENCHMARK(BM_StepSpringNetHoopAsleep)->Unit(benchmark::kMicrosecond);

namespace {

// 5,600 sphere triggers of one size in 70 rows of 80, as the dancer field has
// them, and a kinematic body standing apart.
PhysicsWorld& RestingField(Engine& e, std::vector<SphereCollider*>& spheres) {
  Scene& s = e.scene();
  GameObject* field = s.CreateObject("Field");
  for (int i = 0; i < kVolumes; ++i) {
    GameObject* o = s.CreateObject("Figure", field);
    o->transform().SetPosition({static_cast<float>(i % 70) * 30.0f, 0, static_cast<float>(i / 70) * -30.0f});
    auto* c = o->AddComponent<SphereCollider>();
    c->SetTrigger(true);
    c->SetRadius(1.4f);
    spheres.push_back(c);
  }
  GameObject* sweeper = s.CreateObject("Sweeper");
  sweeper->transform().SetPosition({0, 50, 0});
  sweeper->AddComponent<Rigidbody>()->isKinematic = true;
  sweeper->AddComponent<BoxCollider>()->SetTrigger(true);
  PhysicsWorld& world = e.Get<PhysicsWorld>();
  for (int i = 0; i < 5; ++i) world.Step(0.02f);
  return world;
}

// Listens to enters and exits only, as the game's trigger components do.
struct EnterExitCounter : Component {
  int64_t events = 0;
  void OnTriggerEnter(Collider&) override { ++events; }
  void OnTriggerExit(Collider&) override { ++events; }
};

// `count` kinematic trigger boxes in a row, each over a floor volume of its own.
std::vector<GameObject*> Riders(Scene& s, int count) {
  std::vector<GameObject*> riders;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i) * 6.0f;
    GameObject* floor = s.CreateObject("Floor");
    floor->transform().SetPosition({x, 0, 0});
    auto* f = floor->AddComponent<BoxCollider>();
    f->SetSize({4, 1, 4});
    f->SetTrigger(true);
    GameObject* r = s.CreateObject("Rider");
    r->transform().SetPosition({x, 0.5f, 0});
    r->AddComponent<Rigidbody>()->isKinematic = true;
    auto* b = r->AddComponent<BoxCollider>();
    b->SetSize({1, 1, 1});
    b->SetTrigger(true);
    r->AddComponent<EnterExitCounter>();
    riders.push_back(r);
  }
  return riders;
}

}  // namespace

// A step of the field at rest: nothing moved and nothing changed, so the sync
// looks at no collider.
static void BM_StepResting5600TriggerField(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<SphereCollider*> spheres;
  PhysicsWorld& world = RestingField(*engine, spheres);
  for (auto _ : state) world.Step(0.02f);
  state.counters["synced"] = static_cast<double>(world.syncedCount());
  state.counters["shapes"] = static_cast<double>(world.shapeCount());
}
BENCHMARK(BM_StepResting5600TriggerField)->Unit(benchmark::kMicrosecond);

// The same field with one figure's radius changed before each step: only
// that collider is looked at and rebuilt.
static void BM_StepOneColliderChangedIn5600(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<SphereCollider*> spheres;
  PhysicsWorld& world = RestingField(*engine, spheres);
  size_t i = 0;
  for (auto _ : state) {
    SphereCollider* c = spheres[i++ % spheres.size()];
    c->SetRadius(c->radius() == 1.4f ? 1.5f : 1.4f);
    world.Step(0.02f);
  }
  state.counters["synced"] = static_cast<double>(world.syncedCount());
  state.counters["shapes"] = static_cast<double>(world.shapeCount());
}
BENCHMARK(BM_StepOneColliderChangedIn5600)->Unit(benchmark::kMicrosecond);
// 1,000 triggers that stay inside their floors while they shuffle: every
// pair is tested and stays each step, and nobody listens to stays.
static void BM_StepThousandStayingTriggers(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<GameObject*> riders = Riders(engine->scene(), 1000);
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  float t = 0;
  for (auto _ : state) {
    t += 0.02f;
    const float dz = 0.5f * std::sin(t * 5);
    for (size_t i = 0; i < riders.size(); ++i)
      riders[i]->transform().SetPosition({static_cast<float>(i) * 6.0f, 0.5f, dz});
    world.Step(0.02f);
  }
  state.counters["pairs"] = static_cast<double>(world.pairCount());
}
BENCHMARK(BM_StepThousandStayingTriggers)->Unit(benchmark::kMicrosecond);

// 1,000 triggers that step in and out of their floors every step: a
// thousand enters or exits a step, told to a listener on each.
static void BM_StepThousandEntersOrExits(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<GameObject*> riders = Riders(engine->scene(), 1000);
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  world.Step(0.02f);
  bool out = false;
  for (auto _ : state) {
    out = !out;
    for (size_t i = 0; i < riders.size(); ++i)
      riders[i]->transform().SetPosition({static_cast<float>(i) * 6.0f, out ? 3.0f : 0.5f, 0});
    world.Step(0.02f);
  }
  int64_t events = 0;
  for (GameObject* r : riders) events += r->GetComponent<EnterExitCounter>()->events;
  state.counters["events"] = benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepThousandEntersOrExits)->Unit(benchmark::kMicrosecond);

// The same 1,000 triggers at rest on their floors: every pair touches and
// stays each step, nothing moved, and nobody listens to stays.
static void BM_StepThousandRestingTriggerPairs(benchmark::State& state) {
  auto engine = MakeEngine();
  Riders(engine->scene(), 1000);
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  for (int i = 0; i < 3; ++i) world.Step(0.02f);
  for (auto _ : state) world.Step(0.02f);
  state.counters["pairs"] = static_cast<double>(world.pairCount());
}
BENCHMARK(BM_StepThousandRestingTriggerPairs)->Unit(benchmark::kMicrosecond);

// The same, with one rider listening to its stays, as levels have it: one
// stay a step is told among a thousand pairs nobody hears.
struct StayCounter : Component {
  int64_t stays = 0;
  void OnTriggerStay(Collider&) override { ++stays; }
};
static void BM_StepThousandRestingPairsOneHeardStay(benchmark::State& state) {
  auto engine = MakeEngine();
  std::vector<GameObject*> riders = Riders(engine->scene(), 1000);
  auto* heard = riders[riders.size() / 2]->AddComponent<StayCounter>();
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  for (int i = 0; i < 3; ++i) world.Step(0.02f);
  for (auto _ : state) world.Step(0.02f);
  state.counters["pairs"] = static_cast<double>(world.pairCount());
  state.counters["stays"] = benchmark::Counter(static_cast<double>(heard->stays), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepThousandRestingPairsOneHeardStay)->Unit(benchmark::kMicrosecond);

// A step in which none of a thousand bodies changes: 500 kinematic blocks at
// rest and 500 dynamic balls asleep on them, spread out so that no two
// blocks meet. What the step pays per body that nothing touched.
static void BM_StepThousandBodiesAtRest(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  for (int i = 0; i < 500; ++i) {
    const Vec3 at(static_cast<float>(i % 25) * 3.0f, 0, static_cast<float>(i / 25) * 3.0f);
    GameObject* block = s.CreateObject("Block");
    block->transform().SetPosition(at);
    block->AddComponent<BoxCollider>()->SetSize({2, 1, 2});
    block->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* ball = s.CreateObject("Ball");
    ball->transform().SetPosition(at + Vec3(0, 1, 0));
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();
  }
  PhysicsWorld& world = engine->Get<PhysicsWorld>();
  for (int i = 0; i < 200; ++i) world.Step(0.02f);  // settle and fall asleep
  for (auto _ : state) world.Step(0.02f);
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
}
BENCHMARK(BM_StepThousandBodiesAtRest)->Unit(benchmark::kMicrosecond);
