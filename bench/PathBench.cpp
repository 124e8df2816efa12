// Track path costs: sampling a long track, a runner following it, and a
// level placing thousands of objects along it when it is built.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Engine.h"
#include "platform/path/PathFollower.h"
#include "platform/path/TrackPath.h"
#include "platform/path/TrackPlacement.h"

using namespace sd;

namespace {

std::unique_ptr<Engine> MakeEngine() {
  auto e = std::make_unique<Engine>(EngineOptions{});
  AddStandardSystems(*e);
  return e;
}

// A winding, climbing track about 1,500 units long through 60 points.
TrackPath* LongTrack(Scene& s) {
  auto* p = s.CreateObject("Track")->AddComponent<TrackPath>();
  // Depth alone spans 59 x 25 = 1,475 units; the sines add swings of up to 12 sideways and 6 in
  // height.
  for (int i = 0; i < 60; ++i) p->points.push_back({std::sin(i * 0.7f) * 12, std::sin(i * 0.3f) * 6, i * 25.0f});
  (void)p->length();
  return p;
}

}  // namespace

static void BM_EvaluateLongTrack(benchmark::State& state) {
  auto engine = MakeEngine();
  TrackPath* path = LongTrack(engine->scene());
  float t = 0;
  for (auto _ : state) {
    t += 0.000613f;
    // Subtracting 1 keeps the overshoot, so the second pass starts near 0.000416 and samples other
    // points than the first.
    if (t > 1) t -= 1;
    benchmark::DoNotOptimize(path->Evaluate(t));
  }
}
BENCHMARK(BM_EvaluateLongTrack);

static void BM_FollowerFrame(benchmark::State& state) {
  auto engine = MakeEngine();
  TrackPath* path = LongTrack(engine->scene());
  auto* f = engine->scene().CreateObject("CarPlayer")->AddComponent<PathFollower>();
  f->SetPath(path);
  f->followSpeed = 70;
  f->follow = true;
  for (auto _ : state) {
    // Advance is called directly, so the loop times the follower without the rest of an engine
    // frame.
    f->Advance(1.0f / 30);
    if (f->atEnd()) f->Restart(0);
  }
}
BENCHMARK(BM_FollowerFrame);

static void BM_Place5600ObjectsAlongTrack(benchmark::State& state) {
  auto engine = MakeEngine();
  Scene& s = engine->scene();
  TrackPath* path = LongTrack(s);
  for (auto _ : state) {
    GameObject* level = s.CreateObject("Level");
    for (int i = 0; i < 5600; ++i) {
      GameObject* o = s.CreateObject("Floor", level);
      auto* p = o->AddComponent<TrackPlacement>();
      p->path = path;
      // The cast comes before the division, which would otherwise be integer and give 0 each time.
      // Values run from 0 to just under 1.
      p->progress = static_cast<float>(i) / 5600;
      // Objects cycle through three lanes at -4, 0 and 4; object 5 has remainder 2 and so lands at
      // 4.
      p->lateral = static_cast<float>(i % 3 - 1) * 4;
      p->Apply();
    }
    // Removing the level and running the frame after it stay out of the timing, which covers just
    // creating and placing the objects.
    state.PauseTiming();
    sd::Destroy(level);
    engine->Frame();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Place5600ObjectsAlongTrack)->Unit(benchmark::kMillisecond);
