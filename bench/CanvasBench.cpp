// Pointer hit test cost on a screen canvas the size of the game's HUD: the
// draw order is gathered and walked from the top for each press.
#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace sd;

static void BM_CanvasRaycast(benchmark::State& state) {
  Engine engine({});
  AddStandardSystems(engine);
  GameObject* root = engine.scene().CreateObject("Canvas");
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    GameObject* panel =
        engine.scene().CreateObject("Panel", i % 4 == 0 ? root : root->GetChild(root->childCount() - 1));
    panel->transform().SetLocalPosition({float(i % 9) * 40 - 160, float(i % 13) * 50 - 300, 0});
    panel->AddComponent<RectTransform>()->sizeDelta = {120, 60};
    panel->AddComponent<Image>();
  }
  const Vec2 miss{5, 5};  // the worst case: every graphic is tried
  for (auto _ : state) benchmark::DoNotOptimize(EventSystem::Raycast(miss));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CanvasRaycast)->Arg(50)->Arg(400);
