// The mixer's cost for one game frame of sound (1470 stereo frames at
// 44.1 kHz): a few voices below the limiter's knee (the usual case, a copy
// through) and a pile of loud ones that keep the limiter working.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/scene/GameObject.h"

using namespace sd;

static void BM_MixFrame(benchmark::State& state) {
  Engine engine({});
  AddStandardSystems(engine);
  const int voices = static_cast<int>(state.range(0));
  const float level = state.range(1) ? 0.4f : 0.1f;  // loud: the sum passes the knee
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 22050;
  for (int i = 0; i < 22050; ++i) clip->samples.push_back(level * float((i * 7) % 200 - 100) / 100);
  for (int i = 0; i < voices; ++i) {
    auto* s = engine.scene().CreateObject("Speaker")->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->pitch = 1 + 0.01f * float(i);
    s->Play();
  }
  Mixer mixer(44100, 2);
  AudioSystem& system = engine.Get<AudioSystem>();
  std::vector<float> out;
  for (auto _ : state) {
    mixer.Render(system, out, 1470);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1470);
}
BENCHMARK(BM_MixFrame)->Args({4, 0})->Args({4, 1})->Args({16, 1});
