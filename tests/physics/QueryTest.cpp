#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsTestKit.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> out;
  for (const RaycastHit& h : hits) out.push_back(h.gameObject()->name());
  std::sort(out.begin(), out.end());
  return out;
}

// Along +z from the origin: a solid box, a trigger and a body, each on its
// own layer, and one box beside the line.
void Row(Scene& s) {
  Box(s, "Wall", {0, 0, 5}, {2, 2, 1})->SetLayer(1);
  Box(s, "Sensor", {0, 0, 10}, {2, 2, 1}, true)->SetLayer(2);
  GameObject* crate = Box(s, "Crate", {0, 0, 15}, {2, 2, 1});
  crate->SetLayer(3);
  AddBody(crate, true);
  Box(s, "Aside", {3, 0, 10}, {2, 2, 1});
}

}  // namespace

TEST(Queries, RaycastAllFindsEveryColliderOnTheRayTriggersIncluded) {
  test::TestWorld w;
  Row(w.scene());
  const auto hits = Physics::RaycastAll(Vec3(0), {0, 0, 1}, 100);
  EXPECT_EQ(Names(hits), (std::vector<std::string>{"Crate", "Sensor", "Wall"}));
  for (const RaycastHit& h : hits) {
    const float front = h.transform()->position().z - 0.5f;
    EXPECT_NEAR(h.distance, front, 1e-3f) << h.gameObject()->name();
    EXPECT_NEAR(h.point.z, front, 1e-3f);
    EXPECT_NEAR(h.normal.z, -1, 1e-3f);
  }
  // The distance limits the ray.
  EXPECT_EQ(Names(Physics::RaycastAll(Vec3(0), {0, 0, 1}, 12)), (std::vector<std::string>{"Sensor", "Wall"}));
  RaycastHit nearest;
  ASSERT_TRUE(Physics::Raycast(Vec3(0), {0, 0, 1}, nearest, 100));
  EXPECT_EQ(nearest.gameObject()->name(), "Wall");
}

TEST(Queries, LayerMaskFilters) {
  struct Case {
    LayerMask mask;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {LayerMask::Everything(), {"Crate", "Sensor", "Wall"}},
      {LayerMask::Of(2), {"Sensor"}},
      {LayerMask(LayerMask::Of(1) | LayerMask::Of(3)), {"Crate", "Wall"}},
      {LayerMask::Nothing(), {}},
  };
  test::TestWorld w;
  Row(w.scene());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask.value);
    EXPECT_EQ(Names(Physics::RaycastAll(Vec3(0), {0, 0, 1}, 100, c.mask)), c.names);
  }
}

TEST(Queries, QueriesSeeMovedCollidersAtOnce) {
  test::TestWorld w;
  GameObject* wall = Box(w.scene(), "Wall", {0, 0, 5}, {2, 2, 1});
  EXPECT_EQ(Physics::RaycastAll(Vec3(0), {0, 0, 1}, 100).size(), 1u);
  wall->transform().SetPosition({10, 0, 5});
  EXPECT_TRUE(Physics::RaycastAll(Vec3(0), {0, 0, 1}, 100).empty());
  wall->GetComponent<Collider>()->SetEnabled(false);
  wall->transform().SetPosition({0, 0, 5});
  EXPECT_TRUE(Physics::RaycastAll(Vec3(0), {0, 0, 1}, 100).empty());
}

TEST(Queries, SphereCastHitsWhatTheRayMissesByLessThanItsRadius) {
  test::TestWorld w;
  // A box whose near face is at z = 9.5, 0.3 below the ray.
  Box(w.scene(), "Link", {0, -0.8f, 10}, {1, 1, 1});
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Vec3(0), {0, 0, 1}, hit, 20));
  EXPECT_FALSE(Physics::SphereCast(Vec3(0), 0.25f, {0, 0, 1}, hit, 20));
  ASSERT_TRUE(Physics::SphereCast(Vec3(0), 0.4f, {0, 0, 1}, hit, 20));
  EXPECT_EQ(hit.gameObject()->name(), "Link");
  // The sphere meets the box's top edge: its centre has gone a little less than 9.5.
  EXPECT_GT(hit.distance, 9.1f);
  EXPECT_LT(hit.distance, 9.5f);
  EXPECT_FALSE(Physics::SphereCast(Vec3(0), 0.4f, {0, 0, 1}, hit, 20, LayerMask::Of(5)));
}

TEST(Queries, ScreenRayFromTheMainCamera) {
  test::TestWorld w;
  GameObject* cam = w.scene().CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  cam->transform().SetPosition({0, 5, -10});
  cam->transform().LookAt({0, 0, 10});
  GameObject* target = Box(w.scene(), "BackingFloor", {3, 0, 8}, {1, 1, 1});
  const Vec3 screen = Camera::main()->WorldToScreenPoint(target->transform().position());
  EXPECT_EQ(Names(Camera::RaycastAllFromScreen(Vec2(screen), 10000)), std::vector<std::string>{"BackingFloor"});
  EXPECT_TRUE(Camera::RaycastAllFromScreen(Vec2(10, 10), 10000).empty());
}

TEST(Queries, ShapesTakeTheirSizeCentreAndTheObjectScale) {
  // Each shape sits at z = 20 and is hit by a ray along +z from the origin.
  struct Case {
    const char* name;
    void (*make)(GameObject*);
    float front;  // where the ray meets it
  };
  const Case cases[] = {
      {"box",
       [](GameObject* o) {
         AddBox(o, {1, 1, 4});
       },
       18},
      {"box scaled by its object",
       [](GameObject* o) {
         AddBox(o, {1, 1, 1});
         o->transform().SetLocalScale({2, 2, 6});
       },
       17},
      {"box with a centre",
       [](GameObject* o) {
         AddBox(o, {1, 1, 1}, false, {0, 0, -2});
       },
       17.5f},
      {"sphere", [](GameObject* o) { o->AddComponent<SphereCollider>()->SetRadius(1.5f); }, 18.5f},
      {"sphere scaled",
       [](GameObject* o) {
         o->AddComponent<SphereCollider>()->SetRadius(0.5f);
         o->transform().SetLocalScale({3, 3, 3});
       },
       18.5f},
      {"capsule along z, caps included",
       [](GameObject* o) {
         auto* c = o->AddComponent<CapsuleCollider>();
         c->SetRadius(0.5f);
         c->SetHeight(6);
         c->SetDirection(CapsuleDirection::Z);
       },
       17},
      {"capsule along y, seen from the side",
       [](GameObject* o) {
         auto* c = o->AddComponent<CapsuleCollider>();
         c->SetRadius(0.5f);
         c->SetHeight(6);
       },
       19.5f},
      // Mirrored objects (a negative scale, as rail pieces have) take the
      // scale's size.
      {"box mirrored along z",
       [](GameObject* o) {
         AddBox(o, {1, 1, 1});
         o->transform().SetLocalScale({1, 1, -18});
       },
       11},
      {"box mirrored on three axes",
       [](GameObject* o) {
         AddBox(o, {1, 1, 2});
         o->transform().SetLocalScale({-2, -2, -3});
       },
       17},
      {"box under a mirrored parent",
       [](GameObject* o) {
         GameObject* child = o->scene()->CreateObject("Piece", o);
         AddBox(child, {1, 1, 1});
         o->transform().SetLocalScale({-1, 1, -8});
       },
       16},
      {"sphere mirrored",
       [](GameObject* o) {
         o->AddComponent<SphereCollider>()->SetRadius(0.5f);
         o->transform().SetLocalScale({-3, 3, 3});
       },
       18.5f},
      {"capsule along z, mirrored",
       [](GameObject* o) {
         auto* c = o->AddComponent<CapsuleCollider>();
         c->SetRadius(0.5f);
         c->SetHeight(6);
         c->SetDirection(CapsuleDirection::Z);
         o->transform().SetLocalScale({1, 1, -2});
       },
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    GameObject* o = w.scene().CreateObject("Shape");
    o->transform().SetPosition({0, 0, 20});
    c.make(o);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), {0, 0, 1}, hit, 100));
    EXPECT_NEAR(hit.distance, c.front, 5e-3f);  // Bullet's ray test on curved shapes is this close
    // Changing the size at run time is seen by the next query.
    if (auto* box = o->GetComponentInChildren<BoxCollider>()) {
      box->SetSize(box->size() * Vec3(1, 1, 2));
      ASSERT_TRUE(Physics::Raycast(Vec3(0), {0, 0, 1}, hit, 100));
      EXPECT_LT(hit.distance, c.front - 0.1f);
    }
  }
}

// A turned plank under a mirrored parent lies as it is drawn: mirrored, its
// turn is the other way round.
TEST(Queries, ColliderUnderAMirroredParentTakesTheMirroredTurn) {
  test::TestWorld w;
  GameObject* rail = w.scene().CreateObject("Rail");
  rail->transform().SetPosition({0, 0, 20});
  rail->transform().SetLocalScale({-1, 1, 1});
  GameObject* plank = w.scene().CreateObject("Plank", rail);
  plank->transform().SetLocalRotation(math::Euler({0, 30, 0}));
  AddBox(plank, {0.2f, 1, 8});
  // The plank's far half: its centre line crosses z = 20 + 2 cos 30 at x = -1
  // (mirrored), not at x = +1.
  const float z = 20 + 2 * std::cos(glm::radians(30.0f));
  const Vec3 end = plank->transform().TransformPoint({0, 0, 2});
  EXPECT_NEAR(end.x, -1, 1e-4f);
  EXPECT_NEAR(end.z, z, 1e-4f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-10, 0, z}, {1, 0, 0}, hit, 100));
  EXPECT_NEAR(hit.point.x, -1 - 0.1f / std::cos(glm::radians(30.0f)), 0.02f);
}
