// The pen and shape capture: the capture frame of a 20 x 20 grid under a
// start shape covering half of it (200 cells captured in one frame), a pen
// frame with 20 crayon pieces flowing, and the column drop after a barrier
// (the break, the tweens of the column, the fresh trail and the run-out).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"
#include "tools/PenController.h"
#include "tools/Piece.h"
#include "tools/ShapeTrigger.h"

using namespace sd;
namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(STACKDASH_SOURCE_DIR) / "content";

std::unique_ptr<Engine> ContentEngine() {
  EngineOptions eo;
  eo.contentRoot = kContent;
  auto e = std::make_unique<Engine>(eo);
  AddStandardSystems(*e);
  e->scene().CreateObject("Manager")->AddComponent<game::Manager>();
  return e;
}

// A carrier with a kinematic body holding a 20 x 20 grid of the shipped grid
// cells, 0.5 apart, and a capture volume (a body of its own) whose start
// shape covers the left half of the grid.
struct Capture {
  game::ShapeTrigger* st = nullptr;
  game::PercentGridController* grid = nullptr;

  explicit Capture(Engine& e) {
    Scene& s = e.scene();
    GameObject* carrier = s.CreateObject("Carrier");
    carrier->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* cellPre = e.assets().LoadTemplate("prefabs/gridcell.json");
    GameObject* g = s.CreateObject("Grid", carrier);
    g->SetActive(false);
    for (int r = 0; r < 20; ++r) {
      GameObject* row = s.CreateObject("Row", g);
      row->transform().SetLocalPosition({0, 0.5f * r, 0});
      for (int c = 0; c < 20; ++c)
        Instantiate(*cellPre, row, Vec3(-4.75f + 0.5f * c, 0, 0), Quat(1, 0, 0, 0), Space::Self);
    }
    grid = g->AddComponent<game::PercentGridController>();
    g->SetActive(true);

    GameObject* t = s.CreateObject("ShapeTrigger", carrier);
    t->SetActive(false);
    t->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* startCont = s.CreateObject("StartCont", t);
    s.CreateObject("Frame", startCont);
    s.CreateObject("Spare", startCont);
    GameObject* half = s.CreateObject("Half", startCont);
    auto* box = half->AddComponent<BoxCollider>();
    box->SetTrigger(true);
    box->SetCenter({-2.5f, 4.75f, 0});
    box->SetSize({4.8f, 9.8f, 0.3f});
    GameObject* cells = s.CreateObject("Cells", carrier);
    st = t->AddComponent<game::ShapeTrigger>();
    st->startCont = startCont;
    st->triggerCont = cells;
    st->triggerCellPre = e.assets().LoadTemplate("prefabs/shapecell.json");
    t->SetActive(true);
    st->Awake();  // the start shapes, now that startCont is set
    startCont->SetActive(false);
  }
  void Start() {
    st->DestroyShape();
    st->CaptureStart();
    grid->CaputureStart();
  }
  void End() {
    st->EndCaptureStart();
    grid->EndCaptureStart();
  }
};

void BM_CaptureFrame(benchmark::State& state) {
  auto e = ContentEngine();
  game::Manager::instance->currentShapeNum = 0;
  Capture cap(*e);
  e->Frame();
  int captured = 0;
  for (auto _ : state) {
    state.PauseTiming();
    cap.End();
    e->Frame();  // the last pattern goes
    cap.Start();
    state.ResumeTiming();
    e->Frame();  // the shape's colliders meet the grid: every covered cell is copied
    state.PauseTiming();
    captured = game::Manager::instance->targetShapeSize;
    state.ResumeTiming();
  }
  state.counters["captured"] = captured;
}
BENCHMARK(BM_CaptureFrame)->Unit(benchmark::kMicrosecond);

// A carrier with a pen of n shipped crayon pieces, 24 apart, at 1/20 scale.
struct Pen {
  game::PenController* pen = nullptr;
  std::vector<Ref<game::Piece>> all;

  Pen(Engine& e, int n) {
    Scene& s = e.scene();
    GameObject* carrier = s.CreateObject("Carrier");
    carrier->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* p = s.CreateObject("Pen", carrier);
    p->SetActive(false);
    p->transform().SetLocalScale(Vec3(0.05f));
    GameObject* cont = s.CreateObject("PenCont", p);
    GameObject* piecePre = e.assets().LoadTemplate("prefabs/crayonpiece.json");
    GameObject* linePre = e.assets().LoadTemplate("prefabs/inkline.json");
    pen = p->AddComponent<game::PenController>();
    for (int i = 0; i < n; ++i) {
      GameObject* o = Instantiate(*piecePre, cont, Vec3(0, 0, -24.0f * i), Quat(1, 0, 0, 0), Space::Self);
      o->GetComponent<game::Piece>()->colorNum = i % 4;
      pen->pieces.push_back(o->GetComponent<game::Piece>());
      all.push_back(o->GetComponent<game::Piece>());
    }
    pen->line = Instantiate(*linePre, cont)->GetComponent<TrailRenderer>();
    pen->newLine = linePre;
    pen->penCont = cont;
    pen->manSurfer = s.CreateObject("Surfer", carrier);
    GameObject* splash = s.CreateObject("Splash", cont);
    pen->patchPs = splash->AddComponent<ParticleSystem>();
    for (int c = 0; c < 4; ++c) {
      Gradient g;
      g.colorKeys.push_back({Color(1, 0, 0, 1), 0});
      pen->lineColors.push_back(g);
      pen->patchPsMats.push_back(e.assets().Get<Material>("CapRed"));
    }
    p->SetActive(true);
  }
  void Refill() {
    for (const auto& piece : pen->pieces) {
      Vec3 sc = piece->transform().localScale();
      sc.z = 12;
      piece->transform().SetLocalScale(sc);
    }
  }
};

void BM_PenFrame(benchmark::State& state) {
  auto e = ContentEngine();
  Pen pen(*e, 20);
  e->Frame();
  pen.pen->StartFlow();
  int64_t i = 0;
  for (auto _ : state) {
    if (++i % 20 == 0) {  // before the front piece is spent: no hand-over
      state.PauseTiming();
      pen.Refill();
      state.ResumeTiming();
    }
    e->Frame();  // the surfer, one flow-out step, 20 flow-down steps, 20 piece volumes
  }
  state.counters["pieces"] = static_cast<double>(pen.pen->pieces.size());
}
BENCHMARK(BM_PenFrame)->Unit(benchmark::kMicrosecond);

// The whole column drop after a barrier breaks two of 20 pieces: 0.1 s, the
// column's tweens, 0.2 s, the fresh trail and the run-out (10 frames).
void BM_PenDrop(benchmark::State& state) {
  auto e = ContentEngine();
  for (auto _ : state) {
    state.PauseTiming();
    Pen pen(*e, 20);
    e->Frame();
    state.ResumeTiming();
    pen.pen->HitBarrier(2);
    for (int f = 0; f < 10; ++f) e->Frame();
    state.PauseTiming();
    Destroy(pen.pen->gameObject().parent());
    e->Frame();
    state.ResumeTiming();
  }
  state.SetLabel("10 frames");
}
BENCHMARK(BM_PenDrop)->Unit(benchmark::kMicrosecond);

}  // namespace
