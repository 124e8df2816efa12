// What the physics world picks up before a step: a collider's field changes,
// whoever writes them, and moved transforms; and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PhysicsTestKit.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/EventBinding.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/tween/Tween.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// A kinematic probe at x = 3 and a static sphere trigger at the origin, 2.5
// apart: any write that grows or moves the sphere onto the probe gives an enter.
struct Scene2 {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* probe = nullptr;
  GameObject* ball = nullptr;
  SphereCollider* sphere = nullptr;
  Scene2() {
    probe = Box(w.scene(), "Probe", {3, 0, 0}, {1, 1, 1}, true);
    AddBody(probe, true);
    Listen(probe, log);
    ball = w.scene().CreateObject("Ball");
    sphere = ball->AddComponent<SphereCollider>();
    sphere->SetRadius(0.5f);
    sphere->SetTrigger(true);
    w.Frames(2);
  }
};

}  // namespace

// Every way a collider's field is written reaches the physics world: the
// sphere was built, stepped at rest, and then changed by each writer in turn.
TEST(Sync, EveryWriterOfAColliderFieldIsSeenByTheNextStep) {
  struct Case {
    const char* writer;
    std::function<void(Scene2&)> write;
  };
  const std::vector<Case> cases = {
      {"code setter, radius", [](Scene2& s) { s.sphere->SetRadius(3); }},
      {"code setter, centre",
       [](Scene2& s) {
         s.sphere->SetCenter({2.5f, 0, 0});
       }},
      {"JSON field, radius", [](Scene2& s) { LoadField(*s.sphere, "radius", 3.0); }},
      {"JSON field, centre",
       [](Scene2& s) {
         LoadField(*s.sphere, "center", Json::array({2.5, 0, 0}));
       }},
      {"bound operation",
       [](Scene2& s) {
         EventBinding b;
         b.target = s.ball;
         b.type = "SphereCollider";
         b.op = "SetRadius";
         b.args = {Value(3.0f)};
         ASSERT_TRUE(b.Invoke());
       }},
      {"value tween", [](Scene2& s) { Tween::Value(0.5f, 3, 0, [c = s.sphere](float r) { c->SetRadius(r); }); }},
      {"scale tween",
       [](Scene2& s) {
         Tween::ScaleTo(s.ball, {6, 6, 6}).Time(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    Scene2 s;
    ASSERT_TRUE(s.log.empty());  // apart, at rest
    c.write(s);
    s.w.Frames(2);
    EXPECT_EQ(Count(s.log, "Probe enter Ball"), 1);
  }
}

// A trigger turned solid (by any writer) leaves its pairs silently: the
// static solid sphere against a kinematic trigger still overlaps, so it is
// found again as a new enter; turned back, the same.
TEST(Sync, TheTriggerFlagWrittenByABindingEndsAndRefindsThePair) {
  Scene2 s;
  s.sphere->SetRadius(3);
  s.w.Frames(2);
  ASSERT_EQ(Count(s.log, "Probe enter Ball"), 1);
  EventBinding b;
  b.target = s.ball;
  b.type = "Collider";
  b.op = "SetTrigger";
  b.args = {Value(false)};
  ASSERT_TRUE(b.Invoke());
  s.w.Frames(2);
  EXPECT_EQ(Count(s.log, "Probe exit Ball"), 0);
  EXPECT_EQ(Count(s.log, "Probe enter Ball"), 2);
}

// Writes that change nothing tell nothing; a field at rest is not looked at.
TEST(Sync, OnlyMovedOrChangedCollidersAreLookedAt) {
  test::TestWorld w;
  std::vector<GameObject*> field;
  for (int i = 0; i < 50; ++i) field.push_back(Box(w.scene(), "Floor", {i * 3.0f, 0, 0}, {1, 1, 1}, true));
  PhysicsWorld& world = w.engine().Get<PhysicsWorld>();
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 50u);  // all new
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 0u);
  auto* box = field[7]->GetComponent<BoxCollider>();
  box->SetSize(box->size());  // the same size
  box->SetTrigger(true);      // already one
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 0u);
  field[3]->transform().SetPosition({9, 9, 9});
  box->SetSize({2, 2, 2});
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 2u);
}

// Colliders on one object share its transform: the first one watches it for
// all. When the watcher leaves between a move and the step, the others are
// still brought to the new place.
TEST(Sync, AMoveIsSeenByEveryColliderOfTheObjectEvenWhenItsFirstLeaves) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* probe = Box(w.scene(), "Probe", {0, 0, 10}, {1, 1, 1}, true);
  AddBody(probe, true);
  Listen(probe, log);
  GameObject* pair = w.scene().CreateObject("Pair");
  BoxCollider* first = AddBox(pair, {1, 1, 1}, true);
  AddBox(pair, {1, 1, 1}, true, {0, 0, 0.2f});
  AddBox(pair, {1, 1, 1}, true, {0, 0, -0.2f});
  w.Frames(2);
  ASSERT_TRUE(log.empty());
  pair->transform().SetPosition({0, 0, 10});
  first->SetEnabled(false);  // leaves after the move was told
  w.Frames(2);
  EXPECT_EQ(Count(log, "Probe enter Pair"), 2);
  // Back on, it joins the others behind the new watcher and moves with them.
  first->SetEnabled(true);
  w.Frames(2);
  EXPECT_EQ(Count(log, "Probe enter Pair"), 3);
  pair->transform().SetPosition({0, 0, -10});
  w.Frames(2);
  EXPECT_EQ(Count(log, "Probe exit Pair"), 3);
}

// A collider made and removed before any step never reaches Bullet; the rest
// of its batch does.
TEST(Sync, AColliderGoneBeforeTheStepLeavesNoTrace) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* probe = Box(w.scene(), "Probe", {0, 0, 0}, {1, 1, 1}, true);
  AddBody(probe, true);
  Listen(probe, log);
  GameObject* a = Box(w.scene(), "A", {0, 0, 0}, {1, 1, 1}, true);
  Box(w.scene(), "B", {0, 0, 0.5f}, {1, 1, 1}, true);
  a->GetComponent<BoxCollider>()->SetSize({2, 2, 2});  // told as changed, then gone
  a->transform().SetPosition({0, 0, 0.1f});            // told as moved, then gone
  Destroy(a);
  w.Frames(2);
  EXPECT_EQ(Count(log, "Probe enter A"), 0);
  EXPECT_EQ(Count(log, "Probe enter B"), 1);
}

// Colliders of one shape and size share one Bullet shape; changing one never
// changes the others, and the last user takes the shape with it.
TEST(Sync, CollidersOfOneShapeShareItAndChangeAlone) {
  test::TestWorld w;
  PhysicsWorld& world = w.engine().Get<PhysicsWorld>();
  std::vector<SphereCollider*> balls;
  for (int i = 0; i < 20; ++i) {
    GameObject* o = w.scene().CreateObject("Ball");
    o->transform().SetPosition({i * 10.0f, 0, 20});
    balls.push_back(o->AddComponent<SphereCollider>());
  }
  GameObject* scaled = w.scene().CreateObject("Scaled");
  scaled->transform().SetPosition({0, 0, 40});
  scaled->transform().SetLocalScale({2, 2, 2});
  scaled->AddComponent<SphereCollider>();
  world.Step(0.02f);
  EXPECT_EQ(world.shapeCount(), 2u);  // radius 0.5 at scale 1, and at scale 2
  balls[0]->SetRadius(2);
  world.Step(0.02f);
  EXPECT_EQ(world.shapeCount(), 3u);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_NEAR(hit.distance, 18, 1e-2f);
  ASSERT_TRUE(Physics::Raycast({10, 0, 0}, {0, 0, 1}, hit, 100));
  EXPECT_NEAR(hit.distance, 19.5f, 1e-2f);
  Destroy(scaled);
  world.Step(0.02f);
  EXPECT_EQ(world.shapeCount(), 2u);
}

// A copy of a live collider (and a template override) reads the fields
// through the same accessors: the copy joins with the values of the original.
TEST(Sync, ACopyOfALiveColliderTakesItsFields) {
  Scene2 s;
  s.sphere->SetRadius(1.25f);
  s.sphere->SetCenter({0, 0.5f, 0});
  GameObject* copy = Instantiate(*s.ball, nullptr, Pose{{1.5f, 0, 0}, Quat(1, 0, 0, 0)});
  ASSERT_NE(copy, nullptr);
  auto* c = copy->GetComponent<SphereCollider>();
  EXPECT_EQ(c->radius(), 1.25f);
  EXPECT_EQ(c->center(), Vec3(0, 0.5f, 0));
  EXPECT_TRUE(c->isTrigger());
  s.w.Frames(2);
  EXPECT_EQ(Count(s.log, "Probe enter Ball"), 1);  // the copy reaches the probe, the original does not
}

// More solid contacts at once than Bullet's pools were made for: the rest
// come from the heap, and every one lands and is told.
TEST(Sync, MoreSolidContactsThanThePoolsHoldAllLand) {
  test::TestWorld w;
  std::vector<std::string> log;
  Box(w.scene(), "Floor", {0, -0.5f, 0}, {200, 1, 200});
  for (int i = 0; i < 400; ++i) {
    GameObject* o = Box(w.scene(), "Crate", {(i % 20) * 3.0f - 30, 0.6f, (i / 20) * 3.0f - 30}, {1, 1, 1});
    AddBody(o, false);
    Listen(o, log);
  }
  w.Seconds(0.5);
  EXPECT_EQ(Count(log, "Crate collide Floor"), 400);
}

// The solids of a body sit where their objects are, however they came to
// belong to it: a collider that stood alone before its parent took a body,
// and one on the body's object whose place in the body depends on how the
// body turns (an off-centre solid under an unevenly scaled parent).
TEST(Sync, ABodysSolidsFollowTheirObjects) {
  struct Case {
    const char* name;
    bool onBody;       // the collider is on the body's own object (else on a child)
    Vec3 parentScale;  // of the object above the body
    Vec3 center;       // the collider's centre
    Vec3 localMove;    // of the collider's object (the child), after it joined the body
    Quat turn;         // of the body
    Vec3 expected;     // the box's world centre after the move and the turn
  };
  const Quat quarter = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
  const Case cases[] = {
      {"child moved in the body", false, {1, 1, 1}, {0, 0, 0}, {0, 0, 3}, {1, 0, 0, 0}, {0, 0, 3}},
      {"child moved in a turned body", false, {1, 1, 1}, {0, 0, 0}, {3, 0, 0}, quarter, {0, 0, -3}},
      {"own, evenly scaled, turned", true, {2, 2, 2}, {1, 0, 0}, {0, 0, 0}, quarter, {0, 0, -2}},
      {"own, unevenly scaled, turned", true, {4, 1, 1}, {1, 0, 0}, {0, 0, 0}, quarter, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    GameObject* holder = w.scene().CreateObject("Holder");
    holder->transform().SetLocalScale(c.parentScale);
    GameObject* root = w.scene().CreateObject("Root", holder);
    GameObject* part = c.onBody ? root : w.scene().CreateObject("Part", root);
    AddBox(part, {0.5f, 0.5f, 0.5f}, false, c.center);
    w.Frames(2);          // placed on its own, with no body
    AddBody(root, true);  // the body takes it into its compound
    w.Frames(2);
    if (!c.onBody) part->transform().SetLocalPosition(c.localMove);
    root->transform().SetLocalRotation(c.turn);
    w.Frames(2);
    RaycastHit hit;
    const Vec3 from = c.expected + Vec3(0, 5, 0);
    if (!Physics::Raycast(from, {0, -1, 0}, hit, 10)) {
      ADD_FAILURE() << "nothing where the box should be";
      continue;
    }
    EXPECT_EQ(hit.collider.get(), part->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 5 - 0.25f * std::abs(c.parentScale.y), 1e-3f);
    // And nothing is left where it stood before.
    const Vec3 before = c.onBody ? c.center * c.parentScale : Vec3(0);
    if (glm::length(before - c.expected) > 0.5f) {
      EXPECT_FALSE(Physics::Raycast(before + Vec3(0, 5, 0), {0, -1, 0}, hit, 10));
    }
  }
}

// A falling body's own solid needs nothing from the sync (Bullet moved it
// there); a trigger riding on it is re-posed every step, and a layer change
// on the falling object is still seen.
TEST(Sync, ABodyMovedByBulletLeavesOnlyWhatRidesOnItToSync) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* ball = Box(w.scene(), "Ball", {0, 50, 0}, {1, 1, 1});
  AddBody(ball, false);
  GameObject* rider = Box(w.scene(), "Rider", {0, 50, 0}, {0.5f, 0.5f, 0.5f}, true, ball);
  Listen(rider, log);
  Box(w.scene(), "Gate", {0, 30, 0}, {4, 0.2f, 4}, true);
  PhysicsWorld& world = w.engine().Get<PhysicsWorld>();
  for (int i = 0; i < 3; ++i) world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 1u);  // the rider alone
  ball->SetLayer(3);
  world.Step(0.02f);
  EXPECT_EQ(world.syncedCount(), 2u);
  w.Seconds(3);  // falls through the gate
  EXPECT_EQ(Count(log, "Rider enter Gate"), 1);
  EXPECT_LT(ball->transform().position().y, 20);
}
