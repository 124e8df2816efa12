// Crowds the game makes in one frame and then carries every frame: the dancer
// field (5,600 figures with trigger volumes, one sweeper crossing them) and
// the people the runner collects (2,000 kinematic figures turning in their
// container). Each template is the game's own when content/prefabs has it,
// else a stand-in of the same make written here (the label says which;
// STACKDASH_BENCH_STAND_INS=1 picks the stand-ins).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Engine.h"
#include "platform/PlaySession.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Random.h"

using namespace sd;
namespace fs = std::filesystem;

namespace {

const fs::path kGameContent = fs::path(STACKDASH_SOURCE_DIR) / "content";

// A dancing figure: an animator playing "HipHopSway" at its own speed, and a
// trigger sphere on a child. The sway itself is drawn (the state moves no
// object), as 5,600 figures must be cheap to animate.
constexpr const char* kDancerStandIn = R"({
  "name": "Dancer",
  "components": [
    { "type": "Animator", "defaultState": "HipHopSway",
      "parameters": [ {"name": "DanceSpeed", "value": 1} ],
      "states": [ { "name": "HipHopSway", "length": 1, "loop": true, "speedParameter": "DanceSpeed" } ] } ],
  "children": [
    { "name": "Body", "position": [0, 1, 0], "components": [ { "type": "MeshRenderer", "mesh": "Capsule" } ] },
    { "name": "Trigger", "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 1.5, "center": [0, 1, 0] } ] } ] })";

// A person to collect: a kinematic body with a trigger capsule, an animator
// waving two arms.
constexpr const char* kPersonStandIn = R"({
  "name": "Person", "tag": "PickupPerson",
  "components": [
    { "type": "Rigidbody", "isKinematic": true, "mass": 0.5 },
    { "type": "CapsuleCollider", "isTrigger": true, "center": [0, 1.3, 0], "radius": 0.6, "height": 2.6 } ],
  "children": [ { "name": "Figure",
    "components": [ { "type": "Animator", "defaultState": "Wave",
      "states": [ { "name": "Wave", "length": 0.8, "loop": true, "tracks": [
        { "path": "ArmL", "property": "rotation", "keys": [{"t": 0, "value": [0, 0, 150]}, {"t": 0.4, "value": [0, 0, 110]}, {"t": 0.8, "value": [0, 0, 150]}] },
        { "path": "ArmR", "property": "rotation", "keys": [{"t": 0, "value": [0, 0, -150]}, {"t": 0.4, "value": [0, 0, -110]}, {"t": 0.8, "value": [0, 0, -150]}] } ] } ] } ],
    "children": [
      { "name": "Body", "position": [0, 1.2, 0], "components": [ { "type": "MeshRenderer", "mesh": "Capsule" } ] },
      { "name": "Head", "position": [0, 2.35, 0], "components": [ { "type": "MeshRenderer", "mesh": "Sphere" } ] },
      { "name": "ArmL", "position": [-0.4, 1.7, 0], "children": [ { "name": "Arm", "components": [ { "type": "MeshRenderer", "mesh": "Capsule" } ] } ] },
      { "name": "ArmR", "position": [0.4, 1.7, 0], "children": [ { "name": "Arm", "components": [ { "type": "MeshRenderer", "mesh": "Capsule" } ] } ] } ] } ] })";

// The game's content folder when it has the template, else a folder of the stand-in.
struct TemplateSource {
  fs::path root;
  std::string rel;
  bool real = false;
  bool scratch = false;
  TemplateSource(const std::string& gameRel, const char* standIn) : rel(gameRel) {
    std::error_code ec;
    // STACKDASH_BENCH_STAND_INS=1 measures the stand-ins even where the game
    // has its own templates (to compare with builds from before they came).
    const char* standIns = std::getenv("STACKDASH_BENCH_STAND_INS");
    const bool forced = standIns && std::string(standIns) == "1";
    if (!forced && fs::is_regular_file(kGameContent / gameRel, ec)) {
      root = kGameContent;
      real = true;
      return;
    }
    root = fs::temp_directory_path() /
           ("stackdash-crowd-" + std::to_string(::getpid()) + "-" + fs::path(gameRel).stem().string());
    fs::create_directories(root / fs::path(gameRel).parent_path(), ec);
    std::ofstream(root / gameRel) << standIn;
    scratch = true;
  }
  ~TemplateSource() {
    std::error_code ec;
    if (scratch) fs::remove_all(root, ec);
  }
  const char* label() const { return real ? "game template" : "stand-in template"; }
};

struct World {
  std::unique_ptr<Engine> engine;
  GameObject* proto = nullptr;
  explicit World(const TemplateSource& src) {
    EngineOptions eo;
    eo.contentRoot = src.root;
    engine = std::make_unique<Engine>(eo);
    AddStandardSystems(*engine);
    proto = engine->assets().LoadTemplate(src.rel);
  }
  Scene& scene() { return engine->scene(); }
};

// The field as the generator lays it: 140 rows 30 apart, 40 figures a row 20
// to 80 apart, each row starting 100 to 150 before the start.
GameObject* DancerField(World& w) {
  GameObject* field = w.scene().CreateObject("Field");
  Random& rng = w.engine->Get<Random>();
  float z = 0;
  for (int row = 0; row < 140; ++row) {
    float x = rng.Range(-150.0f, -100.0f);
    for (int i = 0; i < 40; ++i) {
      Instantiate(*w.proto, field, Vec3(x, 0, z), Quat(1, 0, 0, 0));
      x += rng.Range(20.0f, 80.0f);
    }
    z -= 30;
  }
  return field;
}

GameObject* Sweeper(Scene& s) {
  GameObject* sweeper = s.CreateObject("Sweeper");
  sweeper->SetTag("BoxTrigger");
  sweeper->AddComponent<Rigidbody>()->isKinematic = true;
  auto* box = sweeper->AddComponent<BoxCollider>();
  box->SetTrigger(true);
  box->SetSize({4, 4, 4});
  return sweeper;
}

// The runner the people ride on, as the game has it: an object named
// "CarPlayer" with the runner's component when the game registers one (people
// look for it above themselves).
GameObject* Runner(World& w) {
  GameObject* runner = w.scene().CreateObject("CarPlayer");
  if (const TypeInfo* t = TypeRegistry::Get().Find("CarPlayer")) TypeRegistry::Get().AddComponent(*runner, *t);
  return runner;
}

// People in their container under the runner, packed in a disc (a sunflower
// spiral about 1.4 apart, so neighbours' capsules of radius 0.6 just miss).
GameObject* People(World& w, int count, GameObject* runner) {
  GameObject* container = w.scene().CreateObject("PeopleContainer", runner);
  for (int i = 0; i < count; ++i) {
    const float r = 0.8f * std::sqrt(static_cast<float>(i) + 0.5f), a = static_cast<float>(i) * 2.39996323f;
    Instantiate(*w.proto, container, Vec3(std::cos(a) * r, 0, std::sin(a) * r), Quat(1, 0, 0, 0));
  }
  return container;
}

// The sweeper one frame further across the field, at the runner's speed.
void SweepOn(GameObject& sweeper, float& x) {
  x += 20.0f / 30;
  if (x > 1500) x = -150;
  sweeper.transform().SetPosition({x, 1, -600});
}

}  // namespace

// The frame that makes the field: the copies, their first physics step and
// their animators' first sample.
static void BM_DancerFigures5600CreationFrame(benchmark::State& state) {
  TemplateSource src("prefabs/dancer.json", kDancerStandIn);
  World w(src);
  w.engine->Frame();
  for (auto _ : state) {
    GameObject* field = DancerField(w);
    w.engine->Frame();
    state.PauseTiming();
    Destroy(field);
    w.engine->Frame();
    state.ResumeTiming();
  }
  state.SetLabel(src.label());
}
BENCHMARK(BM_DancerFigures5600CreationFrame)->Unit(benchmark::kMillisecond);

// A steady frame of the field at rest with one sweeper crossing it at the
// runner's speed, figures it reaches staying (nothing here removes them).
static void BM_DancerFigures5600SteadyFrame(benchmark::State& state) {
  TemplateSource src("prefabs/dancer.json", kDancerStandIn);
  World w(src);
  DancerField(w);
  GameObject* sweeper = Sweeper(w.scene());
  w.engine->RunFrames(5);
  float x = -150;
  for (auto _ : state) {
    SweepOn(*sweeper, x);
    w.engine->Frame();
  }
  state.counters["colliders"] = static_cast<double>(w.engine->Get<PhysicsWorld>().colliderCount());
  state.counters["pairs"] = static_cast<double>(w.engine->Get<PhysicsWorld>().pairCount());
  state.SetLabel(src.label());
}
BENCHMARK(BM_DancerFigures5600SteadyFrame)->Unit(benchmark::kMicrosecond);

// The same frame with every figure's world matrices read afterwards, as the
// window's renderer reads them: no pose can wait for a reader here, so this
// is what animating the field costs when it is drawn.
static void BM_DancerFigures5600DrawnFrame(benchmark::State& state) {
  TemplateSource src("prefabs/dancer.json", kDancerStandIn);
  World w(src);
  GameObject* field = DancerField(w);
  GameObject* sweeper = Sweeper(w.scene());
  std::vector<const Transform*> drawn;
  for (int i = 0; i < field->childCount(); ++i)
    for (const MeshRenderer* r : field->GetChild(i)->GetComponentsInChildren<MeshRenderer>())
      drawn.push_back(&r->transform());
  w.engine->RunFrames(5);
  float x = -150;
  for (auto _ : state) {
    SweepOn(*sweeper, x);
    w.engine->Frame();
    float sum = 0;
    for (const Transform* t : drawn) sum += t->localToWorldMatrix()[3][1];
    benchmark::DoNotOptimize(sum);
  }
  state.counters["drawn"] = static_cast<double>(drawn.size());
  state.SetLabel(src.label());
}
BENCHMARK(BM_DancerFigures5600DrawnFrame)->Unit(benchmark::kMicrosecond);

// What a level rebuild does to a field that has danced unread for 50 s: the
// level copy is hidden, and removed the frame after (the two frames timed).
static void BM_DancerFigures5600HiddenAndRemovedAfterPlay(benchmark::State& state) {
  TemplateSource src("prefabs/dancer.json", kDancerStandIn);
  World w(src);
  GameObject* sweeper = Sweeper(w.scene());
  for (auto _ : state) {
    state.PauseTiming();
    GameObject* field = DancerField(w);
    float x = -150;
    for (int f = 0; f < 1500; ++f) {
      SweepOn(*sweeper, x);
      w.engine->Frame();
    }
    state.ResumeTiming();
    field->SetActive(false);
    w.engine->Frame();
    Destroy(field);
    w.engine->Frame();
  }
  state.SetLabel(src.label());
}
BENCHMARK(BM_DancerFigures5600HiddenAndRemovedAfterPlay)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_People2000CreationFrame(benchmark::State& state) {
  TemplateSource src("prefabs/person.json", kPersonStandIn);
  World w(src);
  GameObject* runner = Runner(w);
  w.engine->Frame();
  for (auto _ : state) {
    GameObject* container = People(w, 2000, runner);
    w.engine->Frame();
    state.PauseTiming();
    Destroy(container);
    w.engine->Frame();
    state.ResumeTiming();
  }
  state.SetLabel(src.label());
}
BENCHMARK(BM_People2000CreationFrame)->Unit(benchmark::kMillisecond);

// A steady frame with all 2,000 turning in their container: every body moves.
static void BM_People2000SpinningFrame(benchmark::State& state) {
  TemplateSource src("prefabs/person.json", kPersonStandIn);
  World w(src);
  GameObject* container = People(w, 2000, Runner(w));
  w.engine->RunFrames(5);
  float angle = 0;
  for (auto _ : state) {
    angle += 0.05f;
    container->transform().SetLocalRotation(glm::angleAxis(angle, Vec3(0, 1, 0)));
    w.engine->Frame();
  }
  state.counters["bodies"] = static_cast<double>(w.engine->Get<PhysicsWorld>().bodyCount());
  state.counters["pairs"] = static_cast<double>(w.engine->Get<PhysicsWorld>().pairCount());
  state.SetLabel(src.label());
}
BENCHMARK(BM_People2000SpinningFrame)->Unit(benchmark::kMicrosecond);

// Start-up as a run has it (LoadForPlay, as the front ends load): the engine,
// its systems and the game scene, up to the first frame. "scene" plays the
// scene's own levels (every one is built before the first frame); the others
// play one level on its own, as `stackdash bench` does.
static void BM_StartupToFirstFrame(benchmark::State& state, const char* level) {
  std::unique_ptr<Engine> engine;
  std::ostringstream err;
  for (auto _ : state) {
    state.PauseTiming();  // the teardown of the last is not start-up
    engine.reset();
    state.ResumeTiming();
    EngineOptions eo;
    eo.contentRoot = kGameContent;
    eo.levelOverride = level;
    engine = std::make_unique<Engine>(eo);
    AddStandardSystems(*engine);
    if (!LoadForPlay(*engine, "scene.json", level, err)) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    engine->Frame();
  }
}
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, scene, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, level0, "levels/level0.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, level1, "levels/level1.json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartupToFirstFrame, dancers0, "levels/dancers0.json")->Unit(benchmark::kMillisecond);
