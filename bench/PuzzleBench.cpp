// The puzzle grid's costs: a 6-cube of puzzle cells (216 cells, about 1,700
// colliders with their side and merge triggers) generated in one frame, the
// frame 0.1 s later in which holes are made and the side triggers switch on,
// and a steady frame of the sorted grid; and one frame of the race level
// (two runners, a push block) at the default step and at 200 steps a second.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "BenchEngine.h"
#include "core/LeaderControler.h"
#include "core/Manager.h"
#include "level_objects/PuzzleGrid.h"
#include "level_objects/RoadCell.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"

using namespace sd;

namespace {

std::unique_ptr<Engine> MakeEngine() {
  auto e = bench::MakeContentEngine();
  e->scene().CreateObject("Manager")->AddComponent<game::Manager>();
  e->Frame();
  return e;
}

game::BlockGen* NewGrid(Engine& e) {
  GameObject* root = e.scene().CreateObject("Grid");
  auto* gen = root->AddComponent<game::BlockGen>();
  gen->cellPre = e.assets().LoadTemplate("prefabs/puzzlecell.json");
  gen->blockSize = 6;
  for (int i = 0; i < 216; i += 7) gen->holeIds.push_back(i);  // some holes
  return gen;
}

// Which frame of the grid's life is timed: 0 the generating frame, 1 the
// sorting frame (DeleteUnused), 2 a steady frame after it.
void GridFrame(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  auto engine = MakeEngine();
  int64_t cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game::Manager::instance->blocksCount = 0;
    game::BlockGen* gen = NewGrid(*engine);
    GameObject* root = &gen->gameObject();
    if (which == 0) state.ResumeTiming();
    gen->GenStack();
    engine->Frame();  // the call's frame
    if (which == 0) state.PauseTiming();
    engine->RunFrames(2);
    if (which == 1) state.ResumeTiming();
    engine->Frame();  // DeleteUnused
    if (which == 1) state.PauseTiming();
    engine->RunFrames(2);
    if (which == 2) state.ResumeTiming();
    engine->Frame();
    if (which == 2) state.PauseTiming();
    cells += static_cast<int64_t>(gen->allCells.size());
    Destroy(root);
    engine->Frame();
    state.ResumeTiming();
  }
  state.counters["cells"] = benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kAvgIterations);
  state.counters["shapes"] = game::Manager::instance->blocksCount;
}

}  // namespace

static void BM_GenStackFrames(benchmark::State& state) { GridFrame(state); }
BENCHMARK(BM_GenStackFrames)->ArgName("frame")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame of the race level (two runners, a push block) with the player running, at
// a physics step of arg/1000 s.
static void BM_LevelFrameAtStep(benchmark::State& state) {
  auto engine = MakeEngine();
  engine->SetFixedDeltaTime(static_cast<float>(state.range(0)) / 1000.0f);
  // The standings label the race's bindings name.
  engine->scene().CreateObject("Spot0")->AddComponent<game::Spots>();
  GameObject* level = Instantiate(*engine->assets().LoadTemplate("levels/race0.json"));
  engine->Frame();
  auto* cp = level->Find("KeyArea/CarPlayer")->GetComponent<game::CarPlayer>();
  cp->StartPlayer();
  engine->RunFrames(30);
  for (auto _ : state) engine->Frame();
  state.counters["fixedDt_ms"] = state.range(0);
}
BENCHMARK(BM_LevelFrameAtStep)->Arg(20)->Arg(5)->Iterations(300)->Unit(benchmark::kMicrosecond);
