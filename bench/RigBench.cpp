// The tool rig and its level objects: the dancer field with the shipped
// figure (the spawn frame, a steady frame of 5,600 dancers with a sweeper
// going through them, the rebuild frame that removes them), the hoop net's
// build frame and steady step, and a full level's frame with the grab ray on.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/LevelManager.h"
#include "level_objects/EnemyGen.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"
#include "tools/LasersController.h"

using namespace sd;
namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(STACKDASH_SOURCE_DIR) / "content";

std::unique_ptr<Engine> ContentEngine(std::string level = {}) {
  EngineOptions eo;
  eo.contentRoot = kContent;
  eo.levelOverride = std::move(level);
  auto e = std::make_unique<Engine>(eo);
  AddStandardSystems(*e);
  return e;
}

// A stand-in level copy holding the generator two levels down, as a
// template places it, and a sweeper tagged "BoxTrigger" that carries a body.
struct Field {
  GameObject* level = nullptr;
  game::EnemyGen* gen = nullptr;
  GameObject* sweeper = nullptr;

  Field(Engine& e, GameObject* figure) {
    Scene& s = e.scene();
    level = s.CreateObject("Level");
    GameObject* top = s.CreateObject("Top", level);
    top->transform().SetPosition({170, 0, 1100});
    GameObject* props = s.CreateObject("Props", level);
    GameObject* g = s.CreateObject("Generator", props);
    gen = g->AddComponent<game::EnemyGen>();
    gen->startPosTop = top;
    gen->enemySmall = figure;
    gen->SetEnabled(false);  // the benchmarks spawn the field themselves
    sweeper = s.CreateObject("Sweeper", level);
    sweeper->SetTag("BoxTrigger");
    sweeper->AddComponent<Rigidbody>()->isKinematic = true;
    sweeper->AddComponent<BoxCollider>()->SetSize({24, 6, 12});
    sweeper->transform().SetPosition({100, 3, 1100});
  }
  // What EnemyGen does 3 s in: every row in one frame.
  void Spawn() {
    gen->startX = 170 - 125;
    gen->startY = 0;
    gen->startZ = 1100;
    gen->Generate();
  }
  void MoveSweeper(float dz) {
    Vec3 p = sweeper->transform().position();
    p.z -= dz;
    if (p.z < -3100) p.z = 1100;
    sweeper->transform().SetPosition(p);
  }
};

void BM_DancerFieldSpawnFrame(benchmark::State& state) {
  auto e = ContentEngine();
  GameObject* figure = e->assets().LoadTemplate("prefabs/dancer.json");
  for (auto _ : state) {
    state.PauseTiming();
    Field f(*e, figure);
    e->Frame();
    state.ResumeTiming();
    f.Spawn();
    e->Frame();  // the figures' Starts (HipHopSway, DanceSpeed), the first physics step, the first animator sample
    state.PauseTiming();
    Destroy(f.level);
    e->Frame();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * game::EnemyGen::kRows * game::EnemyGen::kPerRow);
}
BENCHMARK(BM_DancerFieldSpawnFrame)->Unit(benchmark::kMillisecond);

void BM_DancerFieldSteadyFrame(benchmark::State& state) {
  auto e = ContentEngine();
  Field f(*e, e->assets().LoadTemplate("prefabs/dancer.json"));
  e->Frame();
  f.Spawn();
  e->Frame();
  e->Frame();
  for (auto _ : state) {
    f.MoveSweeper(2);  // 60 a second
    e->Frame();
  }
  state.counters["dancers"] = static_cast<double>(f.level->GetComponentsInChildren<game::Enemy>().size());
}
BENCHMARK(BM_DancerFieldSteadyFrame)->Unit(benchmark::kMillisecond);

void BM_DancerFieldRebuildFrame(benchmark::State& state) {
  auto e = ContentEngine();
  GameObject* figure = e->assets().LoadTemplate("prefabs/dancer.json");
  for (auto _ : state) {
    state.PauseTiming();
    Field f(*e, figure);
    e->Frame();
    f.Spawn();
    e->Frame();
    state.ResumeTiming();
    Destroy(f.level);
    e->Frame();  // the removal of the level copy and its 5,600 figures
  }
}
BENCHMARK(BM_DancerFieldRebuildFrame)->Unit(benchmark::kMillisecond);

void BM_NetBuildFrame(benchmark::State& state) {
  auto e = ContentEngine();
  GameObject* hoop = e->assets().LoadTemplate("prefabs/hoop.json");
  for (auto _ : state) {
    GameObject* h = Instantiate(*hoop, nullptr, Vec3(0), Quat(1, 0, 0, 0));
    e->Frame();  // 72 points, 120 springs, 120 lines, and the first steps
    state.PauseTiming();
    Destroy(h);
    e->Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NetBuildFrame)->Unit(benchmark::kMicrosecond);

void BM_NetSteadyFrame(benchmark::State& state) {
  auto e = ContentEngine();
  Instantiate(*e->assets().LoadTemplate("prefabs/hoop.json"), nullptr, Vec3(0), Quat(1, 0, 0, 0));
  for (int i = 0; i < 30; ++i) e->Frame();
  for (auto _ : state) e->Frame();
}
BENCHMARK(BM_NetSteadyFrame)->Unit(benchmark::kMicrosecond);

// The rig's level built by the level director, the runner running, the
// grab ray on (a ray cast every frame) or off.
void BM_RigLevelFrame(benchmark::State& state) {
  const bool rayOn = state.range(0) != 0;
  auto e = ContentEngine("levels/level2.json");
  e->LoadScene("scene.json");
  e->RunSeconds(0.5);
  game::CarPlayer& cp = *e->scene().Find("LevelManager")->GetComponent<game::LevelManager>()->carPlayer;
  cp.StartPlayer();
  game::LasersController& rig = *cp.lasersController0;
  if (rayOn) rig.TurnRayOn(rig.gameObject().Find("HoldPoint"));
  e->Frame();
  for (auto _ : state) {
    if (cp.sp->progress() > 0.09f) {  // round the first 170: before the chippers
      state.PauseTiming();
      cp.sp->Restart(0);
      state.ResumeTiming();
    }
    e->Frame();
  }
  state.SetLabel(rayOn ? "grab ray on" : "grab ray off");
}
BENCHMARK(BM_RigLevelFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
