// The people and crowd finish at their largest: the frame in which the people
// container makes its sphere of 2,000 people from the real person template
// (copies, bodies, the first physics step), a steady frame with the 2,000
// spinning, and a crowd of 300 with 10 beach balls falling onto it.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "level_objects/BeachBallController.h"
#include "platform/Engine.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"
#include "runner/MoveablePlayer.h"
#include "runner/SpreadCont.h"

using namespace sd;

namespace {

namespace fs = std::filesystem;

fs::path Content() { return fs::path(__FILE__).parent_path().parent_path() / "content"; }

struct World {
  Engine engine;
  explicit World() : engine(Options()) { AddStandardSystems(engine); }
  static EngineOptions Options() {
    EngineOptions eo;
    eo.contentRoot = Content();
    return eo;
  }
  // The container under an object named like the runner, as in a level.
  game::SpreadCont* Container() {
    GameObject* runner = engine.scene().CreateObject("CarPlayer");
    GameObject* holder = engine.scene().CreateObject("SpreadCont", runner);
    auto* sc = holder->AddComponent<game::SpreadCont>();
    sc->spreadPlayerPrefab = engine.assets().LoadTemplate("prefabs/person.json");
    return sc;
  }
};

void BM_GenerateSpreadFrame(benchmark::State& state) {
  World w;
  game::SpreadCont* sc = w.Container();
  w.engine.Frame();
  for (auto _ : state) {
    sc->GenerateSpread();
    w.engine.Frame();  // Starts, the first physics step with 2,000 new bodies
    state.PauseTiming();
    state.counters["colliders"] = static_cast<double>(w.engine.Get<PhysicsWorld>().colliderCount());
    for (const auto& p : sc->movePlayerList) Destroy(&p->gameObject());
    w.engine.Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GenerateSpreadFrame)->Unit(benchmark::kMillisecond);

void BM_SpinningSpreadFrame(benchmark::State& state) {
  World w;
  game::SpreadCont* sc = w.Container();
  sc->GenerateSpread();
  sc->rotateTrue = true;
  sc->rotateSpeed = 420;  // 6 x 70
  w.engine.Frame();
  for (auto _ : state) w.engine.Frame();
  state.SetItemsProcessed(state.iterations() * game::SpreadCont::kSpreadCount);
}
BENCHMARK(BM_SpinningSpreadFrame)->Unit(benchmark::kMillisecond);

void BM_CrowdOf300With10FallingBalls(benchmark::State& state) {
  World w;
  GameObject* level = w.engine.scene().CreateObject("Level");
  const GameObject* member = w.engine.assets().LoadTemplate("prefabs/crowdmember.json");
  const GameObject* ball = w.engine.assets().LoadTemplate("prefabs/beachball.json");
  for (int i = 0; i < 300; ++i)
    Instantiate(*member, level, Vec3(-25.0f + 5.0f * (i % 11), 0, 6.0f * (i / 11)), Quat(1, 0, 0, 0));
  std::vector<GameObject*> balls;
  for (int i = 0; i < 10; ++i)
    balls.push_back(Instantiate(*ball, level, Vec3(-20.0f + 4.5f * i, 60, 15.0f * i), Quat(1, 0, 0, 0)));
  w.engine.Frame();
  int64_t frames = 0;
  for (auto _ : state) {
    w.engine.Frame();
    // Balls that bounced away are dropped back over the crowd, so the pairs
    // stay those of a crowd finish in play.
    if (++frames % 240 == 0) {
      state.PauseTiming();
      for (int i = 0; i < 10; ++i) {
        balls[static_cast<size_t>(i)]->transform().SetPosition({-20.0f + 4.5f * i, 60, 15.0f * i});
        auto* bb = balls[static_cast<size_t>(i)]->GetComponent<game::BeachBallController>();
        bb->hasHit = bb->goingUp = bb->goingLeft = bb->goingRight = bb->goingBack = bb->goingForward = false;
        bb->goingDown = true;
      }
      state.ResumeTiming();
    }
  }
  state.counters["colliders"] = static_cast<double>(w.engine.Get<PhysicsWorld>().colliderCount());
}
BENCHMARK(BM_CrowdOf300With10FallingBalls)->Unit(benchmark::kMicrosecond);

}  // namespace
