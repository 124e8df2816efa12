// Engine layer costs: copying templates and the per-frame hook dispatch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <malloc.h>
#include <unistd.h>

#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Ref.h"

using namespace sd;
namespace fs = std::filesystem;

namespace {

// Three small components such as a level object carries: plain fields, a
// reference that the copy must remap, and one with an Update.
struct BenchBody : Component {
  float speed = 1;
  int lane = 0;
  Vec3 offset{0};
  static void Describe(TypeBuilder<BenchBody>& t) { SD_FIELDS(t, speed, lane, offset); }
};

struct BenchLink : Component {
  Ref<GameObject> target;
  std::string label;
  static void Describe(TypeBuilder<BenchLink>& t) { SD_FIELDS(t, target, label); }
};

int64_t g_updates = 0;

struct BenchTicker : Component {
  Color tint{1, 1, 1, 1};
  void Update() override { ++g_updates; }
  static void Describe(TypeBuilder<BenchTicker>& t) { SD_FIELDS(t, tint); }
};

struct BenchIdle : Component {
  int value = 0;
  static void Describe(TypeBuilder<BenchIdle>& t) { SD_FIELDS(t, value); }
};

}  // namespace

void RegisterEngineBenchTypes(TypeRegistry& r) { SD_REGISTER(r, BenchBody, BenchLink, BenchTicker, BenchIdle); }

namespace {

// A content folder of one template: one object, three components.
fs::path WriteBenchContent() {
  const fs::path root = fs::temp_directory_path() / ("stackdash-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "prefabs");
  std::ofstream(root / "prefabs" / "cell.json") << R"({
    "name": "Cell", "id": "self", "position": [0, 1, 2],
    "components": [
      { "type": "BenchBody", "speed": 3.5, "lane": 2, "offset": [0, 0.5, 0] },
      { "type": "BenchLink", "target": "#self", "label": "cell" },
      { "type": "BenchTicker", "tint": "#FF8800" } ] })";
  return root;
}

// Bytes handed out and not taken back: by malloc, less the room it gave the
// object pools, plus what the pools have handed out.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd - pool::ReservedBytes() + pool::LiveBytes();
}

void BM_InstantiateTemplate5600InOneFrame(benchmark::State& state) {
  const fs::path content = WriteBenchContent();
  {
    EngineOptions eo;
    eo.contentRoot = content;
    Engine engine(eo);
    AddStandardSystems(engine);
    GameObject* proto = engine.assets().LoadTemplate("prefabs/cell.json");
    GameObject* parent = engine.scene().CreateObject("Level");
    constexpr int kCopies = 5600;
    double heapPerCopy = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const size_t heapBefore = HeapInUse();
      state.ResumeTiming();
      for (int i = 0; i < kCopies; ++i)
        Instantiate(*proto, parent, Vec3(float(i % 8), 0, float(i / 8)), Quat(1, 0, 0, 0));
      engine.Frame();  // the copies' Starts and first Updates
      state.PauseTiming();
      heapPerCopy = double(HeapInUse() - heapBefore) / kCopies;
      Destroy(parent);
      engine.Frame();
      parent = engine.scene().CreateObject("Level");
      state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
    // What one copy keeps on the heap (object, components, handles, lists).
    state.counters["heap_bytes_per_copy"] = heapPerCopy;
  }
  fs::remove_all(content);
}
BENCHMARK(BM_InstantiateTemplate5600InOneFrame)->Unit(benchmark::kMillisecond);

void BM_FrameHookDispatch10000Components(benchmark::State& state) {
  Engine engine(EngineOptions{});
  AddStandardSystems(engine);
  // 2,000 objects of five components each; one component in ten has Update.
  constexpr int kObjects = 2000, kPerObject = 5;
  for (int i = 0; i < kObjects; ++i) {
    GameObject* o = engine.scene().CreateObject("Obj" + std::to_string(i));
    for (int c = 0; c < kPerObject; ++c) {
      if ((i * kPerObject + c) % 10 == 0)
        o->AddComponent<BenchTicker>();
      else
        o->AddComponent<BenchIdle>();
    }
  }
  engine.Frame();  // Starts out of the way
  g_updates = 0;
  for (auto _ : state) engine.Frame();
  if (g_updates != state.iterations() * kObjects * kPerObject / 10) state.SkipWithError("wrong number of Updates");
  state.SetItemsProcessed(state.iterations() * kObjects * kPerObject);
}
BENCHMARK(BM_FrameHookDispatch10000Components)->Unit(benchmark::kMicrosecond);

}  // namespace
