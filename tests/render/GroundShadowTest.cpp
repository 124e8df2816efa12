// Shadows that lie on what is below their figure: the shipped floor piece,
// a lower floor, solid blocks, and what must not count.
#include <gtest/gtest.h>

#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/render/GroundShadow.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

struct GroundShadowTest : ::testing::Test {
  test::TestWorld w{{.contentRoot = test::Fixture("../content"), .headless = false}};

  // A floor piece of the game, `length` long from z, its surface at y.
  GameObject* Floor(float y, float z, float length) {
    GameObject* f = Instantiate(*w.engine().assets().LoadTemplate("prefabs/floor.json"));
    f->transform().SetPosition({0, y, z + length / 2});
    f->transform().SetLocalScale({1, 1, length});
    return f;
  }
  GameObject* Box(const char* name, Vec3 at, Vec3 size, bool trigger = false, GameObject* parent = nullptr) {
    GameObject* o = w.scene().CreateObject(name, parent);
    o->transform().SetPosition(at);
    auto* b = o->AddComponent<BoxCollider>();
    b->SetSize(size);
    b->SetTrigger(trigger);
    return o;
  }
  // A figure with a flat shadow quad at its feet that follows the ground.
  GroundShadow* Figure(Vec3 at) {
    GameObject* fig = w.scene().CreateObject("Figure");
    fig->transform().SetPosition(at);
    // What it carries below its feet (the blocks of a climb) is never its ground.
    Box("Carried", at + Vec3(0, -1.5f, 0), {1, 1, 1}, false, fig);
    GameObject* s = w.scene().CreateObject("Shadow", fig);
    s->transform().SetLocalPosition({0, 0.02f, 0});
    s->transform().SetLocalEulerAngles({90, 0, 0});
    s->transform().SetLocalScale({3, 2, 1});
    auto* r = s->AddComponent<MeshRenderer>();
    r->mesh = Mesh::Primitive("Quad");
    r->SetSharedMaterial(Material::FromShader("Shadow/Blob"));
    r->material()->color = Color(0, 0, 0, 0.5f);
    return s->AddComponent<GroundShadow>();
  }
};

TEST_F(GroundShadowTest, ItLiesOnTheNearestSurfaceBelowAndFadesWithHeight) {
  Floor(0, 0, 100);
  Floor(-20, 100, 100);                         // a drop to a lower floor
  Box("Step", {0, 1.85f, 30}, {4, 3.7f, 4});    // a solid block, its top at 3.7
  Box("Sensor", {0, 5, 60}, {16, 4, 4}, true);  // a trigger that is no floor
  struct Case {
    const char* what;
    Vec3 feet;
    bool grounded;
    float surface, strength;
  } cases[] = {
      {"standing on the road (inside its floor volume)", {0, 0, 10}, true, 0, 1},
      {"feet a little sunk into the road, as after a climb's step down", {0, -0.25f, 10}, true, 0, 1},
      {"jumping 6 over the road", {2, 6, 10}, true, 0, 0.75f},
      {"on a solid block", {0, 3.7f, 30}, true, 3.7f, 1},
      {"over the block, 12.3 above its top", {0, 16, 30}, true, 3.7f, 1 - 12.3f / 24},
      {"under a trigger that is no floor", {0, 1, 60}, true, 0, 1 - 1 / 24.0f},
      {"fallen past the road's end, over the lower floor", {0, -8, 150}, true, -20, 0.5f},
      {"high over the lower floor, out of reach", {0, 10, 150}, false, 0, 0},
      {"past every floor", {0, 0, 250}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroundShadow* s = Figure(c.feet);
    w.Frames(1);
    ASSERT_EQ(s->grounded(), c.grounded);
    EXPECT_NEAR(s->strength(), c.strength, 1e-4f);
    const Vec3 at = s->transform().position();
    EXPECT_NEAR(at.x, c.feet.x, 1e-4f);
    EXPECT_NEAR(at.z, c.feet.z, 1e-4f);
    const float alpha = s->gameObject().GetComponent<MeshRenderer>()->drawnMaterial()->color.a;
    EXPECT_NEAR(alpha, 0.5f * c.strength, 1e-4f);
    if (c.grounded) {
      EXPECT_NEAR(s->surfaceHeight(), c.surface, 1e-3f);
      EXPECT_NEAR(at.y, c.surface + 0.02f, 1e-3f);
      // Smaller the higher it is: half the size at the reach's end.
      EXPECT_NEAR(s->transform().localScale().x, 3 * (1 - 0.5f * (1 - c.strength)), 1e-3f);
    }
    w.scene().Destroy(s->gameObject().parent());
    w.Frames(1);
  }
}

TEST_F(GroundShadowTest, OnASlopingFloorItLiesOnTheSlopeStraightBelow) {
  GameObject* ramp = Floor(0, 0, 60);                       // turned about its middle, z 30
  ramp->transform().SetRotation(math::Euler({-12, 0, 0}));  // rising along +z
  float last = -1e9f;
  for (float z : {10.0f, 30.0f, 50.0f}) {
    SCOPED_TRACE(z);
    GroundShadow* s = Figure({1, 12, z});
    w.Frames(1);
    ASSERT_TRUE(s->grounded());
    const Vec3 at = s->transform().position();
    // On the floor's own surface (its local y of 0), just above it.
    EXPECT_NEAR(ramp->transform().InverseTransformPoint(at - Vec3(0, 0.02f, 0)).y, 0, 1e-3f);
    EXPECT_NEAR(at.z, z, 1e-4f);
    EXPECT_GT(s->surfaceHeight(), last + 3) << "the ramp rises";
    last = s->surfaceHeight();
    w.scene().Destroy(s->gameObject().parent());
    w.Frames(1);
  }
}

TEST_F(GroundShadowTest, ItFollowsItsFigureFrameByFrame) {
  Floor(0, 0, 40);
  Floor(-20, 40, 60);
  GroundShadow* s = Figure({0, 0, 20});
  GameObject* fig = s->gameObject().parent();
  w.Frames(1);
  EXPECT_NEAR(s->transform().position().y, 0.02f, 1e-3f);
  // Off the end, falling: the shadow stays on the lower floor and grows stronger.
  float last = -1;
  for (float y : {-2.0f, -8.0f, -14.0f, -19.0f}) {
    fig->transform().SetPosition({0, y, 50});
    w.Frames(1);
    EXPECT_NEAR(s->transform().position().y, -19.98f, 1e-3f) << y;
    EXPECT_GT(s->strength(), last) << y;
    last = s->strength();
  }
}

}  // namespace

// Where a shadow lies is only seen: a run without a window sends no ray and
// leaves the shadow where its template put it.
TEST(GroundShadowHeadless, PlacesNothing) {
  test::TestWorld w{test::Fixture("../content")};
  GameObject* lower = Instantiate(*w.engine().assets().LoadTemplate("prefabs/floor.json"));
  lower->transform().SetPosition({0, -20, 50});
  lower->transform().SetLocalScale({1, 1, 100});
  GameObject* fig = w.scene().CreateObject("Figure");
  fig->transform().SetPosition({0, -8, 50});
  GameObject* s = w.scene().CreateObject("Shadow", fig);
  s->transform().SetLocalPosition({0, 0.02f, 0});
  auto* shadow = s->AddComponent<GroundShadow>();
  w.Frames(3);
  EXPECT_FALSE(shadow->grounded());
  EXPECT_EQ(s->transform().localPosition(), Vec3(0, 0.02f, 0));
}
