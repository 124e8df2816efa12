// The desktop renderer's cost per frame on an off-screen GLES context:
// thousands of equal figures (one instanced draw each kind) and a busy HUD.
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstdlib>

#include "platform/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/CanvasRenderer.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/Textures.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace sd;

namespace {

// The window is declared first and so destroyed last, after the renderers and caches that were set
// up on it. The constructor never throws on a failed setup by its own choice: it records the
// outcome in ok, which ReadyContext checks before a benchmark may draw.
struct Gl {
  Window window;
  TextCache text;
  Textures textures;
  CanvasRenderer canvas;
  SceneRenderer scene;
  bool ok = false;
  Gl() {
    // Has to come before window.Open, which is where SDL would pick its driver. The last argument
    // 0 keeps a value the caller has already set.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    // The order matters: canvas takes the text cache and the textures, and scene takes the canvas.
    // The chain stops at the first step that fails, so no later part is set up on top of it.
    ok = window.Open({}, &why) && text.Init(&why) && canvas.Init(text, textures, &why) &&
         scene.Init(canvas, textures, &why);
  }
};

Gl& Context() {
  // Built on the first call and then shared by every benchmark in the process, so opening the
  // window is never part of a timed loop and a failed setup is not tried again.
  static Gl gl;
  return gl;
}

// The shared context with every type registered, or null (and the benchmark
// skipped) when this machine has no GLES 3.0.
Gl* ReadyContext(benchmark::State& state) {
  Gl& gl = Context();
  if (!gl.ok) {
    // This only marks the run as skipped; the caller has to return on null before it enters its
    // state loop.
    state.SkipWithError("no GLES 3.0 context");
    return nullptr;
  }
  return &gl;
}

void BM_DrawFigures(benchmark::State& state) {
  Gl* context = ReadyContext(state);
  if (!context) return;
  Gl& gl = *context;
  Engine engine({});
  AddStandardSystems(engine);
  GameObject* camObj = engine.scene().CreateObject("Camera");
  camObj->transform().SetPosition({0, 25, -30});
  camObj->transform().SetRotation(math::Euler({35, 0, 0}));
  camObj->AddComponent<Camera>();
  const int n = int(state.range(0));
  const bool shadows = state.range(1) != 0;
  // One material object serves all figures and another all shadows, so that figures differ only by
  // mesh and position and equal ones can share an instanced draw.
  auto material = Material::FromShader("Standard");
  auto shadow = Material::FromShader("Shadow/Blob");
  shadow->color = {0, 0, 0, 0.5f};
  const char* meshes[] = {"Capsule", "Sphere", "Cube"};
  for (int i = 0; i < n; ++i) {
    GameObject* o = engine.scene().CreateObject("Figure");
    // Rows of 100, 0.6 apart, with x from -30 to 29.4. Figure 250 stands at x 0 (50 * 0.6 - 30)
    // and z 1.2 (row 2).
    o->transform().SetPosition({float(i % 100) * 0.6f - 30, 0, float(i / 100) * 0.6f});
    o->transform().SetLocalScale({0.3f, 0.3f, 0.3f});
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive(meshes[i % 3]);
    r->SetSharedMaterial(material);
    if (shadows) {  // a blob shadow at its feet, as the crowd wears
      GameObject* s = engine.scene().CreateObject("Shadow", o);
      // These values are local to a figure scaled by 0.3: the shadow lies 0.15 below the figure's
      // centre and is 0.78 wide in the world.
      s->transform().SetLocalPosition({0, -0.5f, 0});
      s->transform().SetLocalRotation(math::Euler({90, 0, 0}));
      s->transform().SetLocalScale({2.6f, 2.2f, 1});
      auto* sr = s->AddComponent<MeshRenderer>();
      sr->mesh = Mesh::Primitive("Quad");
      sr->SetSharedMaterial(shadow);
    }
  }
  // One engine frame before the loop and none inside it: the scene stands still and only drawing
  // is timed.
  engine.Frame();
  for (auto _ : state) {
    gl.window.ClearBars();
    gl.scene.Draw(engine.scene(), gl.window.viewport());
    // Waits until the GL has carried out the commands; without it an iteration could measure
    // little more than queueing them.
    glFinish();
  }
  state.counters["draws"] = gl.scene.stats().drawCalls;
  state.counters["drawn"] = gl.scene.stats().instances;
  state.counters["shadows"] = gl.scene.stats().shadows;
  // Counts figures only, so the rates with and without shadows compare per figure.
  state.SetItemsProcessed(state.iterations() * n);
}
// Figures without and with a blob shadow each.
BENCHMARK(BM_DrawFigures)
    ->Args({300, 0})
    ->Args({3000, 0})
    ->Args({10000, 0})
    ->Args({300, 1})
    ->Args({3000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DrawHud(benchmark::State& state) {
  Gl* context = ReadyContext(state);
  if (!context) return;
  Gl& gl = *context;
  Engine engine({});
  AddStandardSystems(engine);
  GameObject* root = engine.scene().CreateObject("Canvas");
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>();
  for (int i = 0; i < 60; ++i) {
    GameObject* o = engine.scene().CreateObject("Item", root);
    // Six columns and ten rows, 150 apart: item 0 sits at (-400, -700) and item 59 at (350, 650).
    o->transform().SetLocalPosition({float(i % 6) * 150 - 400, float(i / 6) * 150 - 700, 0});
    o->AddComponent<RectTransform>()->sizeDelta = {140, 80};
    // Half the items are text, each with a different string, and half are rounded images, so both
    // kinds of drawing are in the measured frame.
    if (i % 2) {
      auto* t = o->AddComponent<Text>();
      t->text = "SCORE " + std::to_string(i);
      t->fontSize = 36;
    } else {
      auto* img = o->AddComponent<RoundedImage>();
      img->color = {0.2f, 0.7f, 0.4f, 1};
    }
  }
  engine.Frame();
  for (auto _ : state) {
    gl.canvas.DrawScreen(gl.window.pixelScale());
    glFinish();
    // Called once per drawn frame and inside the timed loop, so the text cache's own upkeep counts
    // as part of the HUD's cost.
    gl.text.EndFrame();
  }
  state.counters["draws"] = gl.canvas.drawCalls();
}
BENCHMARK(BM_DrawHud)->Unit(benchmark::kMillisecond);

}  // namespace
