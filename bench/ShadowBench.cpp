// What a ground shadow costs: figures running over a level's floor volumes,
// each with a shadow that finds the ground below it every frame, against the
// same figures with plain shadows (which cost nothing of their own).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/GroundShadow.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

using namespace sd;

static void BM_FramesWithGroundShadows(benchmark::State& state) {
  Engine engine({});
  AddStandardSystems(engine);
  Scene& s = engine.scene();
  for (int i = 0; i < 200; ++i) {  // a long road of floor volumes, 16 wide
    GameObject* f = s.CreateObject("Floor");
    f->SetTag("FloorRunningTrigger");
    f->transform().SetPosition({0, 0, float(i) * 10});
    auto* b = f->AddComponent<BoxCollider>();
    b->isTrigger = true;
    b->center = {0, -0.5f, 0};
    b->size = {16, 7, 10};
  }
  const int figures = static_cast<int>(state.range(0));
  const bool ground = state.range(1) != 0;
  std::vector<GameObject*> moving;
  for (int i = 0; i < figures; ++i) {
    GameObject* fig = s.CreateObject("Figure");
    fig->transform().SetPosition({float(i % 8) * 2 - 7, 0, float(i / 8) * 3});
    GameObject* sh = s.CreateObject("Shadow", fig);
    sh->transform().SetLocalEulerAngles({90, 0, 0});
    auto* r = sh->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive("Quad");
    r->SetSharedMaterial(Material::FromShader("Shadow/Blob"));
    if (ground) sh->AddComponent<GroundShadow>();
    moving.push_back(fig);
  }
  engine.Frame();
  float step = 2;  // back and forth along the road, always over it
  for (auto _ : state) {
    step = -step;
    for (GameObject* fig : moving) fig->transform().SetPosition(fig->transform().position() + Vec3(0, 0, step));
    engine.Frame();
  }
  state.SetItemsProcessed(state.iterations() * figures);
}
BENCHMARK(BM_FramesWithGroundShadows)->Args({1, 0})->Args({1, 1})->Args({50, 0})->Args({50, 1});
