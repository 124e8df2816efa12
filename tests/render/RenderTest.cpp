#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/assets/Instantiate.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SceneLook.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Random.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

struct RenderTest : ::testing::Test {
  test::TestWorld w{test::Fixture("render/fixtures")};
  GameObject* Spawn(const char* file) { return Instantiate(*w.engine().assets().LoadTemplate(file)); }
};

}  // namespace

// ------------------------------------------------------------------ materials

TEST_F(RenderTest, ChangingOneRenderersMaterialChangesNoOtherAndNeverTheAsset) {
  GameObject* chain = Spawn("chain.json");
  auto* a = chain->Find("Link0")->GetComponent<MeshRenderer>();
  auto* b = chain->Find("Link1")->GetComponent<MeshRenderer>();
  const std::shared_ptr<Material> asset = a->sharedMaterial();
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset, b->sharedMaterial());  // one named asset, loaded once
  EXPECT_TRUE(asset->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(asset->color, Color(1, 224 / 255.0f, 0, 1));

  const Color yellow{1, 0.92f, 0.016f, 1};
  a->material()->SetColor("_EmissionColor", yellow);
  EXPECT_TRUE(a->hasOwnMaterial());
  EXPECT_EQ(a->drawnMaterial()->emissionColor, yellow);
  EXPECT_EQ(b->drawnMaterial()->emissionColor, Color::Black());
  EXPECT_EQ(asset->emissionColor, Color::Black());
  EXPECT_FALSE(b->hasOwnMaterial());

  // The instance is kept: asking again changes the same one.
  a->material()->color = Color::White();
  EXPECT_EQ(a->drawnMaterial()->emissionColor, yellow);
  EXPECT_EQ(asset->color.g, 224 / 255.0f);

  // Giving a renderer a material drops its instance; it copies before changing it.
  auto given = Material::FromShader("Mobile/Particles/Additive");
  a->SetMaterial(given);
  EXPECT_EQ(a->drawnMaterial(), given.get());
  a->material()->color = Color::Black();
  EXPECT_EQ(given->color, Color::White());
}

TEST_F(RenderTest, CopiesNeverShareTheOriginalsInstance) {
  GameObject* chain = Spawn("chain.json");
  auto* original = chain->Find("Link0")->GetComponent<MeshRenderer>();

  // A copy of the template starts on the shared asset and makes its own on first change.
  GameObject* fresh = Spawn("chain.json");
  auto* freshLink = fresh->Find("Link0")->GetComponent<MeshRenderer>();
  EXPECT_FALSE(freshLink->hasOwnMaterial());
  freshLink->material()->emissionColor = Color(0, 1, 0, 1);
  EXPECT_EQ(original->drawnMaterial()->emissionColor, Color::Black());

  // A copy of a live, changed object looks the same but owns a separate instance.
  original->material()->emissionColor = Color(1, 0, 0, 1);
  GameObject* copy = Instantiate(*chain);
  auto* copied = copy->Find("Link0")->GetComponent<MeshRenderer>();
  EXPECT_EQ(copied->drawnMaterial()->emissionColor, Color(1, 0, 0, 1));
  EXPECT_NE(copied->drawnMaterial(), original->drawnMaterial());
  copied->material()->emissionColor = Color(0, 0, 1, 1);
  EXPECT_EQ(original->drawnMaterial()->emissionColor, Color(1, 0, 0, 1));
}

TEST_F(RenderTest, BrokenMaterialEntriesStopLoadingWithTheirPlace) {
  struct Case {
    const char* file;
    const char* expect;
  };
  const Case cases[] = {
      {"uses_BadShader.json", "unknown shader \"Shiny/Nope\""}, {"uses_BadColor.json", "BadColor"},
      {"uses_BadField.json", "unknown field \"colour\""},       {"uses_Escape.json", "leaves content"},
      {"uses_Missing.json", "unknown material \"Missing\""},    {"bad_mesh.json", "unknown mesh \"Cone\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      w.engine().assets().LoadTemplate(c.file);
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.file(), c.file);
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
  }
}

TEST_F(RenderTest, MaterialFromAnUnknownShaderWarnsAndStillDraws) {
  auto m = Material::FromShader("Sprites/Default");
  EXPECT_EQ(m->shader().blend, BlendMode::AlphaBlend);
  EXPECT_EQ(Material::FromShader("Mobile/Particles/Additive")->shader().blend, BlendMode::Additive);
  auto fallback = Material::FromShader("No/Such");
  EXPECT_EQ(fallback->shader().name, "Standard");
  EXPECT_NE(w.Logs().back().find("No/Such"), std::string::npos);
}

TEST_F(RenderTest, SceneSettingsGiveTheSkyAndAmbientLight) {
  w.LoadScene("scene.json");
  ASSERT_TRUE(RenderSettings::skybox());
  EXPECT_EQ(RenderSettings::skybox()->shader().family, Shader::Family::Sky);
  EXPECT_EQ(RenderSettings::SkyTop(), Color(0, 0, 1, 1));
  EXPECT_EQ(RenderSettings::SkyBottom(), Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(RenderSettings::ambientLight(), Color(0.2f, 0.3f, 0.4f, 1));
  const Light* sun = w.scene().Find("Sun")->GetComponent<Light>();
  EXPECT_NEAR(glm::length(sun->direction()), 1, 1e-5);
  EXPECT_LT(sun->direction().y, 0);  // pitched down by 50 degrees

  RenderSettings::SetSkybox(nullptr);
  EXPECT_NE(RenderSettings::SkyTop(), Color(0, 0, 1, 1));  // the default gradient again
}

TEST_F(RenderTest, ALevelsLookShowsWhileItIsLiveAndTheScenesComesBack) {
  w.LoadScene("scene.json");
  const Color sceneTop(0, 0, 1, 1), red(1, 0, 0, 1), green(0, 1, 0, 1);
  const Color sceneAmbient(0.2f, 0.3f, 0.4f, 1), warm(0.6f, 0.5f, 0.4f, 1);
  GameObject* a = Spawn("look_red.json");
  w.Frames(1);
  EXPECT_EQ(RenderSettings::SkyTop(), red);
  EXPECT_EQ(RenderSettings::ambientLight(), warm);

  // The next level is built in the same frame the old one is removed, as
  // the level director does: the new look stays; the light it does not set
  // goes back to the scene's.
  GameObject* b = Spawn("look_green.json");
  Destroy(a);
  w.Frames(1);
  EXPECT_EQ(RenderSettings::SkyTop(), green);
  EXPECT_EQ(RenderSettings::ambientLight(), sceneAmbient);

  // A level without a look after it: the scene's own sky, not the last level's.
  Destroy(b);
  w.Frames(1);
  EXPECT_EQ(RenderSettings::SkyTop(), sceneTop);
  EXPECT_EQ(RenderSettings::ambientLight(), sceneAmbient);

  // Hidden and shown again, a look comes and goes with its object.
  GameObject* c = Spawn("look_red.json");
  w.Frames(1);
  c->SetActive(false);
  EXPECT_EQ(RenderSettings::SkyTop(), sceneTop);
  c->SetActive(true);
  EXPECT_EQ(RenderSettings::SkyTop(), red);
}

TEST(LevelLooks, EachShippedLevelWearsItsOwnSkyAndRoad) {
  test::TestWorld w(std::filesystem::path(STACKDASH_SOURCE_DIR) / "content");
  std::set<std::string> skies, roads;
  for (const char* file : {"levels/level0.json", "levels/level1.json", "levels/level2.json"}) {
    SCOPED_TRACE(file);
    GameObject* level = w.engine().assets().LoadTemplate(file);
    ASSERT_TRUE(level);
    // The look is the last child, after the contract's own (KeyArea stays child 1).
    GameObject* look = level->GetChild(level->childCount() - 1);
    ASSERT_EQ(look->name(), "Look");
    EXPECT_EQ(level->GetChild(1)->name(), "KeyArea");
    const SceneLook* l = look->GetComponent<SceneLook>();
    ASSERT_TRUE(l && l->sky);
    EXPECT_EQ(l->sky->shader().family, Shader::Family::Sky);
    skies.insert(l->sky->name);
    // Every floor piece wears the level's road.
    std::set<std::string> floorRoads;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
      if (o.name() == "Surface" && o.parent() && o.parent()->name() == "Floor")
        floorRoads.insert(o.GetComponent<MeshRenderer>()->sharedMaterial()->name);
      for (int i = 0; i < o.childCount(); ++i) walk(*o.GetChild(i));
    };
    walk(*level);
    ASSERT_EQ(floorRoads.size(), 1u);
    roads.insert(*floorRoads.begin());
  }
  EXPECT_EQ(skies.size(), 3u);
  EXPECT_EQ(roads.size(), 3u);
}

// ------------------------------------------------------------------ meshes

TEST(Mesh, PrimitivesAreClosedOutwardFacingAndSizedAsDocumented) {
  struct Case {
    const char* name;
    Vec3 extents;
    float volume;  // 0: an open surface
  };
  const Case cases[] = {
      {"Cube", {0.5f, 0.5f, 0.5f}, 1.0f},
      {"Sphere", {0.5f, 0.5f, 0.5f}, 4.0f / 3 * kPi * 0.125f},
      {"Capsule", {0.5f, 1, 0.5f}, kPi * 0.25f * 1 + 4.0f / 3 * kPi * 0.125f},
      {"Cylinder", {0.5f, 1, 0.5f}, kPi * 0.25f * 2},
      {"Plane", {5, 0, 5}, 0},
      {"Quad", {0.5f, 0.5f, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Mesh::Primitive(c.name);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->indices.empty());
    ASSERT_EQ(m->indices.size() % 3, 0u);
    ASSERT_EQ(m->normals.size(), m->positions.size());
    ASSERT_EQ(m->uvs.size(), m->positions.size());
    for (const Vec3& n : m->normals) ASSERT_NEAR(glm::length(n), 1, 1e-5);
    for (uint32_t i : m->indices) ASSERT_LT(i, m->positions.size());
    EXPECT_NEAR(m->bounds.center.x, 0, 1e-5);
    EXPECT_NEAR(m->bounds.extents.x, c.extents.x, 1e-4);
    EXPECT_NEAR(m->bounds.extents.y, c.extents.y, 1e-4);
    EXPECT_NEAR(m->bounds.extents.z, c.extents.z, 1e-4);

    double volume = 0;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
      const Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
                 cc = m->positions[m->indices[t + 2]];
      const Vec3 face = glm::cross(b - a, cc - a);
      // Each face turns the same way as its vertex normals.
      ASSERT_GT(
          glm::dot(face, m->normals[m->indices[t]] + m->normals[m->indices[t + 1]] + m->normals[m->indices[t + 2]]), 0);
      volume += glm::dot(a, glm::cross(b, cc)) / 6.0;
    }
    if (c.volume > 0) {
      EXPECT_NEAR(volume, c.volume, c.volume * 0.03);  // tessellation loses a little
    }
  }
  EXPECT_FALSE(Mesh::Primitive("Cone"));
}

TEST_F(RenderTest, MeshBoundsFollowTheTransform) {
  GameObject* o = w.scene().CreateObject("Box");
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = Mesh::Primitive(PrimitiveType::Cube);
  o->transform().SetPosition({10, 0, 0});
  o->transform().SetLocalScale({2, 4, 1});
  o->transform().SetRotation(math::Euler(0, 90, 0));
  const Bounds b = mr->bounds();
  EXPECT_NEAR(b.center.x, 10, 1e-4);
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-4);  // the unit z side now lies along x
  EXPECT_NEAR(b.extents.y, 2, 1e-4);
  EXPECT_NEAR(b.extents.z, 1, 1e-4);
}

TEST_F(RenderTest, LinesKeepTheirPointsInEitherSpace) {
  GameObject* o = w.scene().CreateObject("Beam");
  o->transform().SetPosition({0, 5, 0});
  auto* lr = o->AddComponent<LineRenderer>();
  ASSERT_EQ(lr->positionCount(), 2);  // both ends can be set straight away
  lr->SetPosition(0, {1, 0, 0});
  lr->SetPosition(1, {2, 0, 0});
  lr->SetPosition(2, {9, 9, 9});
  EXPECT_NE(w.Logs().back().find("no point 2"), std::string::npos);
  EXPECT_EQ(lr->WorldPositions()[1], Vec3(2, 0, 0));
  lr->useWorldSpace = false;
  EXPECT_EQ(lr->WorldPositions()[1], Vec3(2, 5, 0));
  lr->SetColors(Color::White(), Color(1, 1, 1, 0));
  EXPECT_NEAR(lr->ColorAt(0.5f).a, 0.5f, 1e-6);
}

// ------------------------------------------------------------------ trails

TEST_F(RenderTest, TrailsRecordEachFrameAndDropPointsOlderThanTheirLifetime) {
  GameObject* o = w.scene().CreateObject("Pen");
  auto* tr = o->AddComponent<TrailRenderer>();
  tr->time = 0.49f;  // 14 frames and a bit
  tr->minVertexDistance = 0.5f;
  for (int i = 0; i < 40; ++i) {
    o->transform().SetPosition({float(i), 0, 0});
    w.Frames(1);
  }
  // Frames 25..39 are at most 14/30 s old; older ones have gone.
  ASSERT_EQ(tr->positionCount(), 15);
  EXPECT_EQ(tr->GetPosition(0).x, 25);
  EXPECT_EQ(tr->GetPositions().back().x, 39);
  for (const TrailPoint& p : tr->points()) EXPECT_LE(w.time() - 1.0 / 30 - p.time, 0.49 + 1e-9);

  // Standing still adds nothing; the old points age out.
  w.Frames(10);
  EXPECT_EQ(tr->positionCount(), 5);
  // Moving less than the spacing adds nothing either.
  o->transform().SetPosition({39.3f, 0, 0});
  w.Frames(1);
  EXPECT_EQ(tr->GetPositions().back().x, 39);

  tr->emitting = false;
  o->transform().SetPosition({50, 0, 0});
  w.Frames(1);
  EXPECT_NE(tr->GetPositions().back().x, 50);
  tr->Clear();
  EXPECT_EQ(tr->positionCount(), 0);
  tr->emitting = true;
  w.Frames(1);
  ASSERT_EQ(tr->positionCount(), 1);
  EXPECT_EQ(tr->GetPosition(0).x, 50);  // a cleared trail starts where the object is

  tr->SetColors(Color(1, 0, 0, 1), Color(0, 0, 1, 0));
  EXPECT_EQ(tr->startColor(), Color(1, 0, 0, 1));
  EXPECT_EQ(tr->endColor(), Color(0, 0, 1, 0));
}

// ------------------------------------------------------------------ particles

TEST_F(RenderTest, ParticlesPlayStopClearAndRunOut) {
  GameObject* chain = Spawn("chain.json");
  auto* ps = chain->Find("Sparks")->GetComponent<ParticleSystem>();
  ASSERT_NE(ps->renderer(), nullptr);
  EXPECT_FALSE(ps->isPlaying());  // playOnAwake is off
  w.Frames(3);
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  w.Frames(1);
  EXPECT_EQ(ps->particleCount(), 12);  // the burst at 0, once
  w.Frames(3);
  EXPECT_EQ(ps->particleCount(), 12);
  // Particles move away from where they were born.
  for (const Particle& p : ps->particles()) EXPECT_GT(glm::length(p.position), 0.1f);

  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());

  // A non-looping effect ends once its duration is over and its particles have died.
  w.Seconds(0.6);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());

  // Stop lets live particles run out; the clearing form removes them at once.
  ps->Play();
  w.Frames(1);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 12);
  w.Seconds(0.5);
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  w.Frames(1);
  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(RenderTest, LoopingEmissionFollowsRateAndBurstsEachCycle) {
  GameObject* o = w.scene().CreateObject("Mud");
  auto* ps = o->AddComponent<ParticleSystem>();  // plays on awake
  ps->rateOverTime = 30;
  ps->duration = 1;
  ps->bursts = {{0.5f, 5}};
  ps->startLifetime = 100;
  EXPECT_TRUE(ps->isPlaying());
  w.Seconds(2);
  EXPECT_EQ(ps->particleCount(), 60 + 2 * 5);
  EXPECT_TRUE(ps->isPlaying());

  ps->maxParticles = 70;
  w.Seconds(1);
  EXPECT_EQ(ps->particleCount(), 70);

  // Hiding the object clears the effect; showing it again plays it afresh.
  o->SetActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  o->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(RenderTest, EffectsStepOnlyWhileShownAndBusyWhateverWokeThem) {
  // Three effects with one seed; the render system steps only those playing
  // or with particles alive, and only while they are shown.
  auto sparks = [&] { return Spawn("chain.json")->Find("Sparks"); };
  GameObject* a = sparks();
  GameObject* b = sparks();
  GameObject* c = sparks();
  auto fx = [](GameObject* o) { return o->GetComponent<ParticleSystem>(); };
  RenderSystem& rs = w.engine().Get<RenderSystem>();
  w.Frames(2);
  EXPECT_EQ(rs.steppedParticleSystems(), 0u) << "effects that wait cost nothing";

  // Played while hidden: nothing moves until it is shown again.
  b->SetActive(false);
  fx(b)->Play();
  for (GameObject* o : {a, c}) fx(o)->Play();
  w.Frames(1);
  EXPECT_EQ(fx(b)->particleCount(), 0);
  EXPECT_EQ(fx(a)->particleCount(), 12);
  // Removing one effect while two others step leaves the other stepping.
  Destroy(c->parent());
  w.Frames(2);
  b->SetActive(true);
  w.Frames(3);
  EXPECT_EQ(fx(b)->particleCount(), 12);

  // Two effects stepped the same frames are the same, particle for particle.
  GameObject* d = sparks();
  fx(d)->Emit(4);
  GameObject* e = sparks();
  fx(e)->Emit(4);
  EXPECT_FALSE(fx(e)->isPlaying());
  const std::vector<Particle> born = fx(d)->particles();
  w.Frames(2);
  ASSERT_EQ(fx(d)->particleCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(fx(d)->particles()[size_t(i)].position, born[size_t(i)].position) << "emitted while stopped, it moves";
    EXPECT_EQ(fx(d)->particles()[size_t(i)].position, fx(e)->particles()[size_t(i)].position);
  }
  // Run out, they leave the list.
  w.Seconds(1);
  for (GameObject* o : {a, b, d, e}) EXPECT_TRUE(fx(o)->isStopped());
  EXPECT_EQ(rs.steppedParticleSystems(), 0u);
}

TEST_F(RenderTest, ParticlesNeverDrawOnTheGamesRandomNumbers) {
  // The same seed gives the same game numbers whether or not effects run.
  w.engine().Get<Random>().InitState(42);
  GameObject* chain = Spawn("chain.json");
  auto* ps = chain->Find("Sparks")->GetComponent<ParticleSystem>();
  ps->Play();
  w.Frames(5);
  const int withEffects = w.engine().Get<Random>().Range(0, 1 << 30);
  const std::vector<Particle> first = ps->particles();

  w.engine().Get<Random>().InitState(42);
  w.Frames(5);
  EXPECT_EQ(w.engine().Get<Random>().Range(0, 1 << 30), withEffects);

  // And an effect with a fixed seed looks the same every time.
  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  GameObject* again = Spawn("chain.json");
  auto* ps2 = again->Find("Sparks")->GetComponent<ParticleSystem>();
  ps2->Play();
  w.Frames(5);
  ASSERT_EQ(ps2->particleCount(), int(first.size()));
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(ps2->particles()[i].position, first[i].position);
}
