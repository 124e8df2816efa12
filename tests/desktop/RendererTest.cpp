// The renderer drawn into an off-screen window (SDL's offscreen driver with
// Mesa's GLES 3), read back pixel by pixel. Skipped where no GLES 3.0
// context can be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/GroundShadow.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/CanvasRenderer.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/Screenshot.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/Textures.h"
#include "platform/sdl/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace sd {
namespace {

struct Rgb {
  int r, g, b;
};

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (!window_.Open({}, &why)) GTEST_SKIP() << "no GLES 3.0 context here: " << why;
    text_.Init(&why);
    ASSERT_TRUE(canvas_.Init(text_, textures_, &why)) << why;
    ASSERT_TRUE(scene_.Init(canvas_, textures_, &why)) << why;
    world_ = std::make_unique<test::TestWorld>(test::WorldOptions{.headless = false});
  }
  void TearDown() override {
    world_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  Scene& scene() { return world_->scene(); }

  GameObject* MakeCamera(Vec3 pos, Vec3 euler, CameraClearFlags clear = CameraClearFlags::SolidColor,
                         Color bg = Color::White()) {
    GameObject* o = scene().CreateObject("Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition(pos);
    o->transform().SetRotation(math::Euler(euler));
    auto* cam = o->AddComponent<Camera>();
    cam->clearFlags = clear;
    cam->backgroundColor = bg;
    return o;
  }

  MeshRenderer* MakeMesh(const char* mesh, Vec3 pos, Vec3 scale, const char* shader, Color color) {
    GameObject* o = scene().CreateObject(mesh);
    o->transform().SetPosition(pos);
    o->transform().SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive(mesh);
    r->SetSharedMaterial(Material::FromShader(shader));
    r->material()->color = color;
    return r;
  }

  GameObject* MakeCanvas(int sortOrder = 0) {
    GameObject* o = scene().CreateObject("Canvas");
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    return o;
  }

  // A UI object at a screen position (logical pixels) under a canvas.
  GameObject* MakeUi(GameObject* canvas, Vec2 screenPos, Vec2 size) {
    GameObject* o = scene().CreateObject("Ui", canvas);
    o->transform().SetPosition({screenPos.x, screenPos.y, 0});
    o->AddComponent<RectTransform>()->sizeDelta = size;
    return o;
  }

  void Draw() {
    world_->Frames(1);
    window_.ClearBars();
    scene_.Draw(scene(), window_.viewport());
    canvas_.DrawScreen(window_.pixelScale());
    pixels_ = ReadPixelsRgb(window_.drawableWidth(), window_.drawableHeight());
  }

  // The pixel at a logical screen position (origin bottom left).
  Rgb At(float x, float y) const {
    const int w = window_.drawableWidth(), h = window_.drawableHeight();
    const int px = std::clamp(int(x / 1080.0f * float(w)), 0, w - 1);
    const int py = std::clamp(int((1920.0f - y) / 1920.0f * float(h)), 0, h - 1);
    const unsigned char* p = &pixels_[(size_t(py) * w + px) * 3];
    return {p[0], p[1], p[2]};
  }

  static void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
  }

  Window window_;
  TextCache text_;
  Textures textures_;
  CanvasRenderer canvas_;
  SceneRenderer scene_;
  std::unique_ptr<test::TestWorld> world_;
  std::vector<unsigned char> pixels_;
};

TEST_F(Renderer, DrawsMeshesInTheirColoursWithDepthAndLight) {
  Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0})->GetComponent<Camera>();
  MakeMesh("Cube", {0, 0, 0}, {2, 2, 2}, "Unlit/Color", {1, 0, 0, 1});
  // Nearer and to the right: drawn over the red cube where they overlap.
  MakeMesh("Cube", {1, 0, -2}, {1, 1, 1}, "Unlit/Color", {0, 0, 1, 1});
  // A lit sphere with the sun travelling to +x: its left side is the bright one.
  GameObject* sun = scene().CreateObject("Sun");
  sun->transform().SetRotation(math::Euler({0, 90, 0}));
  sun->AddComponent<sd::Light>();
  MakeMesh("Sphere", {-2.5f, 2.5f, 0}, {2, 2, 2}, "Standard", {0.8f, 0.8f, 0.8f, 1});
  Draw();

  auto at = [&](Vec3 world) {
    const Vec3 s = cam->WorldToScreenPoint(world);
    return At(s.x, s.y);
  };
  ExpectNear(at({-0.5f, -0.5f, -1}), {255, 0, 0}, 2, "the red cube");
  ExpectNear(At(20, 20), {255, 255, 255}, 2, "the solid background");
  ExpectNear(at({1, 0, -2.5f}), {0, 0, 255}, 2, "the nearer blue cube, over the red one");
  const Rgb left = at({-3.3f, 2.5f, -0.3f}), right = at({-1.7f, 2.5f, -0.3f});
  EXPECT_GT(left.r, right.r + 40) << "lit side " << left.r << " vs shaded side " << right.r;
  EXPECT_GT(right.r, 40) << "ambient light keeps the shaded side visible";
}

TEST_F(Renderer, BatchesEqualMeshesIntoOneInstancedDraw) {
  MakeCamera({0, 20, -40}, {25, 0, 0});
  for (int i = 0; i < 3000; ++i)
    MakeMesh("Cube", {float(i % 60) - 30, 0, float(i / 60)}, {0.5f, 0.5f, 0.5f}, "Standard", {0.2f, 0.6f, 1, 1});
  // Behind the camera: never sent to the GPU.
  for (int i = 0; i < 500; ++i) MakeMesh("Sphere", {float(i % 20), 0, -80}, {1, 1, 1}, "Standard", Color::White());
  // Far away: a few pixels each, drawn with a coarser sphere; one near by
  // keeps the full one.
  for (int i = 0; i < 100; ++i) MakeMesh("Sphere", {float(i) - 50, 0, 300}, {1, 1, 1}, "Standard", Color::White());
  MakeMesh("Sphere", {0, 15, -30}, {2, 2, 2}, "Standard", Color::White());
  Draw();
  const auto& s = scene_.stats();
  EXPECT_EQ(s.instances, 3000 + 100 + 1 - (s.culled - 500)) << "culled " << s.culled;
  EXPECT_GE(s.culled, 500);
  EXPECT_EQ(s.coarse, 100);
  EXPECT_EQ(s.drawCalls, 3) << "one instanced draw per mesh: cubes, coarse spheres, the near sphere";
}

TEST_F(Renderer, BlendsTransparentThingsByShader) {
  MakeCamera({0, 0, -10}, {0, 0, 0}, CameraClearFlags::SolidColor, {0, 0, 0, 1});
  // Alpha blended: half a white quad over black gives grey.
  GameObject* sprite = scene().CreateObject("Sprite");
  sprite->transform().SetPosition({-2, 0, 0});
  auto* sr = sprite->AddComponent<SpriteRenderer>();
  sr->size = {2, 2};
  sr->color = {1, 1, 1, 0.5f};
  // Additive: two overlapping dim quads add up.
  for (int i = 0; i < 2; ++i) {
    auto* add = MakeMesh("Quad", {2, 0, float(i)}, {2, 2, 2}, "Mobile/Particles/Additive", {0.3f, 0.3f, 0.3f, 1});
    (void)add;
  }
  Draw();
  const float k = 1 / (10 * std::tan(glm::radians(30.0f)) * 1080.0f / 1920.0f) * 540;
  ExpectNear(At(540 - 2 * k, 960), {128, 128, 128}, 4, "half a white sprite over black");
  ExpectNear(At(540 + 2 * k * 0.95f, 960), {153, 153, 153}, 4, "two additive quads of 0.3");
}

TEST_F(Renderer, BlobShadowsDarkenTheGroundUnderAFigureSoftlyAndInOneDraw) {
  Camera* cam = MakeCamera({0, 12, -12}, {45, 0, 0})->GetComponent<Camera>();
  MakeMesh("Cube", {0, -0.5f, 0}, {40, 1, 40}, "Unlit/Color", {0.8f, 0.8f, 0.8f, 1});  // the ground, top at y 0
  // Two figures' shadows: flat quads lying on the ground, their own
  // plane's depth equal to the ground's.
  for (float x : {-3.0f, 3.0f}) {
    MeshRenderer* sh = MakeMesh("Quad", {x, 0, 0}, {3, 3, 1}, "Shadow/Blob", {0, 0, 0, 0.5f});
    sh->gameObject().transform().SetRotation(math::Euler({90, 0, 0}));
  }
  // A tipped-over one (its figure carried or tumbling) is not drawn.
  MeshRenderer* tipped = MakeMesh("Quad", {0, 2, 3}, {3, 3, 1}, "Shadow/Blob", {0, 0, 0, 0.5f});
  tipped->gameObject().transform().SetRotation(math::Euler({30, 0, 0}));
  Draw();
  auto at = [&](Vec3 world) {
    const Vec3 s = cam->WorldToScreenPoint(world);
    return At(s.x, s.y);
  };
  ExpectNear(at({0, 2, 3}), at({0, 0, 5}), 2, "no shadow drawn tipped over");
  const Rgb ground = at({0, 0, 5}), middle = at({-3, 0, 0}), rim = at({-3 + 1.2f, 0, 0}), other = at({3, 0, 0});
  ExpectNear(ground, {204, 204, 204}, 2, "the ground away from the shadows");
  EXPECT_LT(middle.r, 125) << "the middle of a shadow darkens the ground by about half";
  EXPECT_GT(middle.r, 80);
  EXPECT_GT(rim.r, middle.r + 30) << "the shadow fades out towards its rim";
  EXPECT_LT(rim.r, ground.r);
  ExpectNear(other, middle, 3, "both figures' shadows alike");
  EXPECT_EQ(scene_.stats().shadows, 2);
  EXPECT_EQ(scene_.stats().transparent, 0) << "shadows go in one batch, not through the sorted transparent list";

  // A figure carried by a shadowed one (a person in the runner's arms, some
  // levels down) casts none of its own; the carrier's still shows.
  GameObject* carrier = scene().CreateObject("Runner");
  carrier->transform().SetPosition({0, 0, -4});
  auto shadowOf = [&](GameObject* figure) {
    GameObject* s = scene().CreateObject("Shadow", figure);
    s->transform().SetLocalRotation(math::Euler({90, 0, 0}));
    s->transform().SetLocalScale({3, 3, 1});
    auto* r = s->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive("Quad");
    r->SetSharedMaterial(Material::FromShader("Shadow/Blob"));
    r->material()->color = {0, 0, 0, 0.5f};
  };
  shadowOf(carrier);
  GameObject* arms = scene().CreateObject("Arms", carrier);
  GameObject* person = scene().CreateObject("Person", arms);
  person->transform().SetLocalPosition({0, 3, 0});
  shadowOf(person);
  Draw();
  EXPECT_EQ(scene_.stats().shadows, 3) << "the two on the ground and the carrier's";
  EXPECT_LT(at({0, 0, -4}).r, 125) << "the carrier's shadow";
}

// A figure off the road's end, falling: its shadow lies on the lower floor
// below it, not in the air at its feet, and is fainter than the shadow of
// one standing on that floor.
TEST_F(Renderer, AGroundShadowLiesOnTheLowerFloorBelowItsFigure) {
  Camera* cam = MakeCamera({0, 12, -14}, {40, 0, 0})->GetComponent<Camera>();
  for (auto [y, z, length] : {std::tuple{0.0f, -15.0f, 30.0f}, std::tuple{-10.0f, 20.0f, 40.0f}})
    MakeMesh("Cube", {0, y - 0.5f, z}, {60, 1, length}, "Unlit/Color", {0.8f, 0.8f, 0.8f, 1})
        ->gameObject()
        .AddComponent<BoxCollider>();
  auto figure = [&](Vec3 feet) {
    GameObject* f = scene().CreateObject("Figure");
    f->transform().SetPosition(feet);
    MeshRenderer* r = MakeMesh("Quad", {0, 0, 0}, {3, 3, 1}, "Shadow/Blob", {0, 0, 0, 0.5f});
    r->gameObject().SetParent(f, false);
    r->gameObject().transform().SetLocalPosition({0, 0.02f, 0});
    r->gameObject().transform().SetLocalRotation(math::Euler({90, 0, 0}));
    r->gameObject().AddComponent<GroundShadow>();
  };
  figure({4, -4, 20});    // falling, 6 over the lower floor
  figure({-4, -10, 20});  // standing on it
  Draw();
  auto at = [&](Vec3 world) {
    const Vec3 s = cam->WorldToScreenPoint(world);
    return At(s.x, s.y);
  };
  const Rgb open = at({0, -10, 20}), below = at({4, -10, 20}), standing = at({-4, -10, 20});
  ExpectNear(open, {204, 204, 204}, 2, "the lower floor between the two");
  EXPECT_LT(below.r, open.r - 25) << "the falling figure's shadow on the floor below it";
  EXPECT_GT(below.r, standing.r + 10) << "fainter than the shadow of a figure standing there";
  ExpectNear(at({4, -4, 20}), at({4, -4.2f, 23}), 3, "nothing drawn in the air at the falling figure's feet");
  EXPECT_EQ(scene_.stats().shadows, 2);
}

TEST_F(Renderer, TheShippedRunnerCastsItsShadowAndWearsANumber) {
  world_.reset();  // one engine at a time: this one reads the shipped content
  world_ = std::make_unique<test::TestWorld>(
      test::WorldOptions{.contentRoot = std::filesystem::path(STACKDASH_SOURCE_DIR) / "content", .headless = false});
  // The game's view: from behind and above the runner, which faces +z.
  Camera* cam = MakeCamera({0, 7, -12}, {22, 0, 0})->GetComponent<Camera>();
  // Solid ground: the runner's shadow lies on what it finds below.
  MakeMesh("Cube", {0, -0.5f, 0}, {60, 1, 60}, "Unlit/Color", {0.8f, 0.8f, 0.8f, 1})
      ->gameObject()
      .AddComponent<BoxCollider>();
  GameObject* runner = Instantiate(*world_->engine().assets().LoadTemplate("prefabs/runner.json"));
  runner->transform().SetPosition({0, 0, 0});
  Draw();
  auto at = [&](Vec3 world) {
    const Vec3 s = cam->WorldToScreenPoint(world);
    return At(s.x, s.y);
  };
  // Beside its feet the ground is darker than further out.
  const Rgb open = at({4, 0, 0});
  ExpectNear(open, {204, 204, 204}, 2, "the ground away from the runner");
  for (float x : {-1.1f, 1.1f}) {
    SCOPED_TRACE(x);
    EXPECT_LT(at({x, 0, 0}).r, open.r - 40) << "the shadow beside the feet";
  }
  EXPECT_GE(scene_.stats().shadows, 1);
  // The bib on its back shows the number: the ink of the "1" in the middle,
  // the white bib beside it.
  std::function<GameObject*(GameObject&, const char*)> named = [&](GameObject& o, const char* name) -> GameObject* {
    if (o.name() == name) return &o;
    for (int i = 0; i < o.childCount(); ++i)
      if (GameObject* f = named(*o.GetChild(i), name)) return f;
    return nullptr;
  };
  GameObject* stem = named(*runner, "NumberStem");
  GameObject* bib = named(*runner, "Number");
  ASSERT_TRUE(stem && bib);
  const Rgb ink = at(stem->transform().position() + Vec3(0, 0, -0.02f));
  const Rgb white = at(bib->transform().position() + Vec3(0.24f, -0.1f, -0.03f));
  EXPECT_GT(ink.r, ink.g + 60) << "the red ink of the number";
  EXPECT_GT(white.g, ink.g + 60) << "the white bib around it";
  EXPECT_GT(white.b, 150);
}

TEST_F(Renderer, DrawsLinesAndParticlesThatHonourStopAndClear) {
  MakeCamera({0, 0, -10}, {0, 0, 0}, CameraClearFlags::SolidColor, {0, 0, 0, 1});
  GameObject* line = scene().CreateObject("Line");
  auto* lr = line->AddComponent<LineRenderer>();
  lr->SetPositions({{-3, -2, 0}, {3, -2, 0}});
  lr->SetWidth(0.5f, 0.5f);
  lr->SetColors({0, 1, 0, 1}, {0, 1, 0, 1});

  GameObject* fx = scene().CreateObject("Sparks");
  fx->transform().SetPosition({0, 2, 0});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->startSpeed = 0;
  ps->startSize = 1.5f;
  ps->startLifetime = 10;
  ps->rateOverTime = 0;
  ps->bursts = {{0, 5}};
  ps->startColor = {1, 0.5f, 0, 1};
  fx->AddComponent<ParticleSystemRenderer>()->SetSharedMaterial(Material::FromShader("Mobile/Particles/Alpha Blended"));
  ps->Play();

  // A trail left by an object moving from left to right along y = 0.
  GameObject* mover = scene().CreateObject("Mover");
  auto* trail = mover->AddComponent<TrailRenderer>();
  trail->time = 10;
  trail->startWidth = trail->endWidth = 0.4f;
  trail->SetColors({0, 0, 1, 1}, {0, 0, 1, 1});
  for (int i = 0; i <= 12; ++i) {
    mover->transform().SetPosition({-3 + 0.5f * float(i), 0, 0});
    world_->Frames(1);
  }
  Draw();
  const float k = 1 / (10 * std::tan(glm::radians(30.0f))) * 960;
  for (float x : {-2.5f, 0.0f, 2.5f}) {
    const Rgb c = At(540 + x * k, 960);
    EXPECT_GT(c.b, 200) << "the trail at x = " << x;
    EXPECT_LT(c.r, 30) << "the trail at x = " << x;
  }
  ExpectNear(At(540, 960 + 0.5f * k), {0, 0, 0}, 2, "beside the trail");
  trail->Clear();
  trail->emitting = false;
  const Rgb lineMid = At(540, 960 - 2 * k);
  EXPECT_GT(lineMid.g, 200);
  EXPECT_LT(lineMid.r, 30);
  ExpectNear(At(540, 960 - 2.6f * k), {0, 0, 0}, 2, "beyond the line's width");
  const Rgb spark = At(540, 960 + 2 * k);
  EXPECT_GT(spark.r, 200) << "the particles are drawn where they were emitted";
  EXPECT_GT(spark.g, 80);

  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  Draw();
  ExpectNear(At(540, 960 + 2 * k), {0, 0, 0}, 2, "stopped and cleared: gone");
}

TEST_F(Renderer, DrawsImagesWithFillsCornersAndSortOrder) {
  MakeCamera({0, 0, -10}, {0, 0, 0}, CameraClearFlags::SolidColor, {0, 0, 0, 1});
  GameObject* canvas = MakeCanvas();
  auto* plain = MakeUi(canvas, {200, 1600}, {200, 200})->AddComponent<Image>();
  plain->color = {1, 0, 0, 1};
  auto* half = MakeUi(canvas, {600, 1600}, {200, 200})->AddComponent<Image>();
  half->color = {0, 1, 0, 1};
  half->type = ImageType::Filled;
  half->fillMethod = FillMethod::Horizontal;
  half->SetFillAmount(0.5f);
  auto* quarter = MakeUi(canvas, {200, 1200}, {200, 200})->AddComponent<Image>();
  quarter->color = {0, 0, 1, 1};
  quarter->type = ImageType::Filled;
  quarter->fillMethod = FillMethod::Radial360;
  quarter->fillOrigin = 2;  // from the top, clockwise
  quarter->SetFillAmount(0.25f);
  auto* round = MakeUi(canvas, {600, 1200}, {200, 200})->AddComponent<RoundedImage>();
  round->cornerRadius = 60;
  auto* faded = MakeUi(canvas, {900, 1200}, {120, 120})->AddComponent<Image>();
  faded->CrossFadeAlpha(0, 0);
  // A cover on a higher canvas, made first: still drawn on top.
  GameObject* top = MakeCanvas(5);
  auto* cover = MakeUi(top, {540, 400}, {300, 300})->AddComponent<Image>();
  cover->color = {1, 1, 0, 1};
  auto* under = MakeUi(canvas, {540, 400}, {500, 500})->AddComponent<Image>();
  under->color = {1, 0, 1, 1};
  Draw();

  ExpectNear(At(200, 1600), {255, 0, 0}, 2, "a plain image");
  ExpectNear(At(300 + 4, 1600), {0, 0, 0}, 2, "just outside it");
  ExpectNear(At(540, 1600), {0, 255, 0}, 2, "the filled left half");
  ExpectNear(At(660, 1600), {0, 0, 0}, 2, "the empty right half");
  ExpectNear(At(250, 1250), {0, 0, 255}, 2, "radial: the quarter right of the top");
  ExpectNear(At(150, 1250), {0, 0, 0}, 2, "radial: not left of the top");
  ExpectNear(At(250, 1150), {0, 0, 0}, 2, "radial: not below");
  ExpectNear(At(600, 1200), {255, 255, 255}, 2, "a rounded image's middle");
  ExpectNear(At(503, 1297), {0, 0, 0}, 2, "its cut corner");
  ExpectNear(At(900, 1200), {0, 0, 0}, 2, "faded out");
  ExpectNear(At(540, 400), {255, 255, 0}, 2, "the higher canvas on top");
  ExpectNear(At(540, 620), {255, 0, 255}, 2, "the lower canvas around it");
}

TEST_F(Renderer, DrawsTextAlignedInItsRectWithAnOutline) {
  if (!text_.ready()) GTEST_SKIP() << "no fonts";
  MakeCamera({0, 0, -10}, {0, 0, 0}, CameraClearFlags::SolidColor, {0, 0, 0, 1});
  GameObject* canvas = MakeCanvas();
  GameObject* label = MakeUi(canvas, {540, 960}, {1000, 400});
  auto* t = label->AddComponent<Text>();
  t->text = "IIII\nIIII";
  t->fontSize = 120;
  t->bold = true;
  t->alignment = TextAnchor::UpperLeft;
  t->color = {1, 1, 1, 1};
  auto* o = label->AddComponent<Outline>();
  o->effectColor = {1, 0, 0, 1};
  o->effectDistance = {6, -6};
  Draw();

  // Count what lies where: the text sits in the upper left of its rect.
  auto count = [&](float x0, float y0, float x1, float y1, auto pred) {
    int n = 0;
    for (float y = y0; y < y1; y += 2)
      for (float x = x0; x < x1; x += 2) n += pred(At(x, y)) ? 1 : 0;
    return n;
  };
  auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  auto red = [](Rgb c) { return c.r > 200 && c.g < 60; };
  EXPECT_GT(count(40, 760, 440, 1160, white), 200) << "glyphs in the upper left";
  EXPECT_EQ(count(640, 760, 1040, 1160, white), 0) << "nothing on the right";
  EXPECT_EQ(count(40, 0, 1040, 700, white), 0) << "nothing below the two lines";
  EXPECT_GT(count(40, 760, 440, 1160, red), 50) << "the outline shows around the glyphs";

  t->CrossFadeAlpha(0, 0);
  Draw();
  EXPECT_EQ(count(40, 760, 440, 1160, white) + count(40, 760, 440, 1160, red), 0)
      << "a faded text takes its outline with it";
}

// A cube is its own mirror image: mirrored on one axis or on all three, it
// must look exactly like the plain one, faces the right way out and lit the
// same. Seen from above at an angle, with the sun from the side, its three
// visible faces differ in shade.
TEST_F(Renderer, MirroredMeshesDrawLikeTheirUnmirroredTwin) {
  Camera* cam = MakeCamera({-4, 5, -8}, {28, 25, 0})->GetComponent<Camera>();
  GameObject* sun = scene().CreateObject("Sun");
  sun->transform().SetRotation(math::Euler({40, 60, 0}));
  sun->AddComponent<sd::Light>();
  MeshRenderer* cube = MakeMesh("Cube", {0, 0, 0}, {2, 2, 2}, "Standard", {0.8f, 0.6f, 0.4f, 1});
  // Points on the visible faces (-x, +y, -z) of the 2-unit cube.
  std::vector<Vec3> probes;
  for (float a : {-0.6f, 0.0f, 0.6f})
    for (float b : {-0.6f, 0.0f, 0.6f}) {
      probes.push_back({-1, a, b});
      probes.push_back({a, 1, b});
      probes.push_back({a, b, -1});
    }
  auto sample = [&] {
    Draw();
    std::vector<Rgb> out;
    for (const Vec3& p : probes) {
      const Vec3 s = cam->WorldToScreenPoint(p);
      out.push_back(At(s.x, s.y));
    }
    return out;
  };
  const std::vector<Rgb> plain = sample();
  // The three faces are told apart: a drawing that showed the inside, or
  // lit a face as another, would not match.
  EXPECT_GT(std::abs(plain[0].r - plain[1].r) + std::abs(plain[1].r - plain[2].r), 20);
  for (Vec3 scale : {Vec3(-2, 2, 2), Vec3(2, 2, -2), Vec3(-2, -2, -2)}) {
    cube->transform().SetLocalScale(scale);
    const std::vector<Rgb> mirrored = sample();
    for (size_t i = 0; i < probes.size(); ++i)
      ExpectNear(mirrored[i], plain[i], 3,
                 ("scale " + std::to_string(scale.x) + ", " + std::to_string(scale.y) + ", " + std::to_string(scale.z) +
                  " at probe " + std::to_string(i))
                     .c_str());
  }
}

}  // namespace
}  // namespace sd
