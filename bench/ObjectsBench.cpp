// The small objects' level (levels/objects0.json) with the runner on its way:
// one frame at the default physics step (0.02 s, its FixedDeltaTime removed)
// and at the level's own 0.005 s, so the cost of 200 steps a second shows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/LevelManager.h"
#include "platform/Engine.h"
#include "platform/path/PathFollower.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"

using namespace sd;
namespace fs = std::filesystem;

namespace {

void BM_ObjectsLevelFrame(benchmark::State& state) {
  const bool ownRate = state.range(0) != 0;
  EngineOptions eo;
  eo.contentRoot = fs::path(STACKDASH_SOURCE_DIR) / "content";
  eo.levelOverride = "levels/objects0.json";
  auto e = std::make_unique<Engine>(eo);
  AddStandardSystems(*e);
  e->LoadScene("scene.json");
  e->RunSeconds(0.5);
  if (!ownRate)
    if (GameObject* rate = e->scene().Find("PhysicsRate")) e->scene().Destroy(rate);
  e->Frame();
  game::CarPlayer& cp = *e->scene().Find("LevelManager")->GetComponent<game::LevelManager>()->carPlayer;
  cp.StartPlayer();
  e->Frame();
  for (auto _ : state) {
    if (cp.sp->progress() > 0.2f) {  // before the first fail pad
      state.PauseTiming();
      cp.sp->Restart(0);
      state.ResumeTiming();
    }
    e->Frame();
  }
  state.counters["step_ms"] = e->fixedDeltaTime() * 1000;
}
BENCHMARK(BM_ObjectsLevelFrame)->ArgName("ownRate")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
