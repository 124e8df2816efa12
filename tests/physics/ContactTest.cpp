#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "platform/path/PathFollower.h"
#include "platform/path/TrackPath.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// A straight track along +z and a kinematic runner on it at 70 units per second.
struct RunnerRig {
  GameObject* track;
  GameObject* runner;
  PathFollower* follower;
};

RunnerRig MakeRunner(Scene& s, float startZ, float runnerDepth, std::vector<std::string>& log) {
  RunnerRig r;
  r.track = s.CreateObject("Track");
  auto* path = r.track->AddComponent<TrackPath>();
  path->points = {{0, 0, startZ}, {0, 0, startZ + 500}};
  r.runner = s.CreateObject("CarPlayer");
  AddBody(r.runner, true);
  AddBox(r.runner, {1, 1, runnerDepth}, true);
  Listen(r.runner, log);
  r.follower = r.runner->AddComponent<PathFollower>();
  r.follower->SetPath(path);
  r.follower->Restart(0);
  r.follower->followSpeed = 70;
  r.follower->follow = true;
  return r;
}

// Counts the floors it is inside, as the runner's floor trigger does, and
// remembers the lowest count seen between the first enter and the last exit.
struct FloorCounter : Component {
  int inside = 0;
  int lowestWhileRunning = 99;
  int enters = 0, exits = 0;
  void OnTriggerEnter(Collider& o) override {
    if (!o.gameObject().CompareTag("FloorRunningTrigger")) return;
    ++inside;
    ++enters;
  }
  void OnTriggerExit(Collider& o) override {
    if (!o.gameObject().CompareTag("FloorRunningTrigger")) return;
    --inside;
    ++exits;
    if (exits < 2) lowestWhileRunning = std::min(lowestWhileRunning, inside);
  }
};

}  // namespace

TEST(Contacts, KinematicRunnerEntersAndLeavesAVolumeOnce) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* volume = Box(w.scene(), "ClimbVolume", {0, 0, 30}, {6, 4, 4}, true);
  volume->SetTag("ClimbTrigger");
  GameObject* holder = w.scene().CreateObject("Climb");
  volume->SetParent(holder);
  Listen(volume, log);
  // Two listeners on the runner: every component of the object hears the event.
  RunnerRig r = MakeRunner(w.scene(), 0, 1, log);
  Listen(r.runner, log, "second");
  struct TagCheck : Component {
    std::string seen;
    void OnTriggerEnter(Collider& o) override {
      seen = o.gameObject().tag() + "/" + o.gameObject().name() + "/" + o.gameObject().parent()->name() + "/" +
             (o.isTrigger ? "trigger" : "solid");
    }
  };
  auto* check = r.runner->AddComponent<TagCheck>();

  w.Seconds(2);  // 140 units: well past the volume

  EXPECT_EQ(Count(log, "CarPlayer enter ClimbVolume"), 1);
  EXPECT_EQ(Count(log, "CarPlayer exit ClimbVolume"), 1);
  EXPECT_EQ(Count(log, "second enter ClimbVolume"), 1);
  EXPECT_EQ(Count(log, "ClimbVolume enter CarPlayer"), 1);
  EXPECT_EQ(Count(log, "ClimbVolume exit CarPlayer"), 1);
  EXPECT_EQ(check->seen, "ClimbTrigger/ClimbVolume/Climb/trigger");
  EXPECT_EQ(PhysicsWorld::Current()->pairCount(), 0u);
}

TEST(Contacts, OverlappingFloorsHandOverWithoutReadingZero) {
  // Floors that overlap, and floors that only touch where one frame's move
  // takes the runner from wholly inside the first to wholly inside the second.
  struct Case {
    const char* name;
    float secondStart;
    float runnerDepth;
    float runnerStart;
  };
  const Case cases[] = {{"overlapping", 18, 1, 0},
                        {"touching, jumped in one step", 20, 0.5f, 20 - 0.5f - 70.0f / 30 * 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    std::vector<std::string> log;
    GameObject* a = Box(w.scene(), "FloorA", {0, 0, 10}, {8, 2, 20}, true);  // z 0..20
    GameObject* b = Box(w.scene(), "FloorB", {0, 0, c.secondStart + 10}, {8, 2, 20}, true);
    a->SetTag("FloorRunningTrigger");
    b->SetTag("FloorRunningTrigger");
    RunnerRig r = MakeRunner(w.scene(), c.runnerStart, c.runnerDepth, log);
    auto* counter = r.runner->AddComponent<FloorCounter>();
    w.Seconds(1.5);
    const std::vector<std::string> runner = [&] {
      std::vector<std::string> v;
      for (const auto& l : log)
        if (l.rfind("CarPlayer ", 0) == 0) v.push_back(l);
      return v;
    }();
    const std::vector<std::string> expected = {"CarPlayer enter FloorA", "CarPlayer enter FloorB",
                                               "CarPlayer exit FloorA", "CarPlayer exit FloorB"};
    EXPECT_EQ(runner, expected);
    EXPECT_EQ(counter->lowestWhileRunning, 1);
    EXPECT_EQ(counter->inside, 0);
  }
}

TEST(Contacts, LeavingTheWorldEndsPairsWithoutAnExit) {
  // Each way a volume can stop taking part ends its pair silently, even
  // after the runner has moved on; brought back while the overlap still
  // holds, it enters afresh (and then leaves as usual).
  struct Case {
    const char* name;
    void (*end)(GameObject* volume);
    void (*restore)(GameObject* volume);
  };
  const Case cases[] = {
      {"collider disabled", [](GameObject* v) { v->GetComponent<Collider>()->SetEnabled(false); },
       [](GameObject* v) { v->GetComponent<Collider>()->SetEnabled(true); }},
      {"object deactivated", [](GameObject* v) { v->SetActive(false); }, [](GameObject* v) { v->SetActive(true); }},
      {"parent deactivated", [](GameObject* v) { v->parent()->SetActive(false); },
       [](GameObject* v) { v->parent()->SetActive(true); }},
      {"object removed", [](GameObject* v) { sd::Destroy(v); }, nullptr},
  };
  for (const Case& c : cases) {
    for (bool restore : {false, true}) {
      if (restore && !c.restore) continue;
      SCOPED_TRACE(std::string(c.name) + (restore ? ", then restored" : ""));
      test::TestWorld w;
      std::vector<std::string> log;
      GameObject* level = w.scene().CreateObject("Level");
      GameObject* volume = Box(w.scene(), "Volume", {0, 0, 0}, {2, 2, 2}, true, level);
      GameObject* runner = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, true);
      AddBody(runner, true);
      Listen(runner, log);
      w.Frames(2);
      ASSERT_EQ(log, std::vector<std::string>{"Runner enter Volume"});
      c.end(volume);
      w.Frames(2);
      std::vector<std::string> expected = {"Runner enter Volume"};
      if (restore) {
        c.restore(volume);
        w.Frames(2);
        expected = {"Runner enter Volume", "Runner enter Volume", "Runner exit Volume"};
      }
      runner->transform().SetPosition({0, 0, 50});
      w.Frames(2);
      EXPECT_EQ(log, expected);
    }
  }
}

TEST(Contacts, DisabledInsideAHandlerGivesNoExitAndReenabledEntersAgain) {
  test::TestWorld w;
  std::vector<std::string> log;
  // The first volume disables itself when entered; the second turns its
  // collider off and on again in the same handler.
  struct DisableOnEnter : Component {
    bool reenable = false;
    bool done = false;
    void OnTriggerEnter(Collider&) override {
      if (done) return;
      done = true;
      auto* c = GetComponent<Collider>();
      c->SetEnabled(false);
      if (reenable) c->SetEnabled(true);
    }
  };
  GameObject* once = Box(w.scene(), "Once", {0, 0, 0}, {2, 2, 2}, true);
  once->AddComponent<DisableOnEnter>();
  GameObject* again = Box(w.scene(), "Again", {0, 0, 5}, {2, 2, 2}, true);
  again->AddComponent<DisableOnEnter>()->reenable = true;
  GameObject* runner = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, true);
  AddBody(runner, true);
  Listen(runner, log);

  w.Frames(3);
  runner->transform().SetPosition({0, 0, 5});
  w.Frames(3);
  runner->transform().SetPosition({0, 0, 50});
  w.Frames(3);
  const std::vector<std::string> expected = {"Runner enter Once", "Runner enter Again", "Runner enter Again",
                                             "Runner exit Again"};
  EXPECT_EQ(log, expected);
}

TEST(Contacts, TriggerFlagChangeStartsThePairOver) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* volume = Box(w.scene(), "Volume", {0, 0, 0}, {2, 2, 2}, true);
  GameObject* runner = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, false);
  AddBody(runner, true);
  Listen(runner, log);
  w.Frames(2);
  volume->GetComponent<Collider>()->isTrigger = false;  // solid against a kinematic body: no pair
  w.Frames(2);
  volume->GetComponent<Collider>()->isTrigger = true;
  w.Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"Runner enter Volume", "Runner enter Volume"}));
}

TEST(Contacts, TwoStaticCollidersNeverPair) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* a = Box(w.scene(), "A", {0, 0, 0}, {2, 2, 2}, true);
  Box(w.scene(), "B", {0, 0, 0.5f}, {2, 2, 2}, true);
  Box(w.scene(), "C", {0, 0, 1}, {2, 2, 2}, false);
  Listen(a, log);
  w.Frames(3);
  a->transform().SetPosition({0, 0, 0.2f});  // a moving static collider is still static
  w.Frames(3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(PhysicsWorld::Current()->pairCount(), 0u);
}

TEST(Contacts, TriggersOnABodyMoveWithItAndReportToTheBodyObject) {
  test::TestWorld w;
  std::vector<std::string> log;
  Box(w.scene(), "Gate", {0, 0, 10}, {4, 4, 1}, true);
  GameObject* runner = w.scene().CreateObject("Runner");
  AddBody(runner, true);
  GameObject* sensor = Box(w.scene(), "Sensor", {0, 0, 0}, {1, 1, 1}, true, runner);
  Listen(sensor, log);
  Listen(runner, log);
  w.Frames(2);
  EXPECT_TRUE(log.empty());
  runner->transform().SetPosition({0, 0, 10});  // the child sensor rides along
  w.Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"Sensor enter Gate", "Runner enter Gate"}));
}

TEST(Contacts, DynamicBodyHitsTheGroundOnce) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* ground = Box(w.scene(), "Ground", {0, -0.5f, 0}, {20, 1, 20});
  Listen(ground, log);
  GameObject* ball = w.scene().CreateObject("Ball");
  ball->transform().SetPosition({0, 2, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  AddBody(ball, false);
  Listen(ball, log);
  struct Relative : Component {
    float speed = 0;
    void OnCollisionEnter(Collision& c) override {
      speed = glm::length(c.relativeVelocity);
      ASSERT_FALSE(c.contacts.empty());
      normalY = c.contacts[0].normal.y;
    }
    float normalY = 0;
  };
  auto* rel = ball->AddComponent<Relative>();
  // A kinematic solid resting on the ground hears nothing: no dynamic body.
  GameObject* crate = Box(w.scene(), "Crate", {5, 0.5f, 0}, {1, 1, 1});
  AddBody(crate, true);
  Listen(crate, log);

  w.Seconds(3);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(Count(log, "Ground collide Ball"), 1);
  EXPECT_EQ(Count(log, "Ball collide Ground"), 1);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  // It fell 1.5 units: about sqrt(2 g h) on impact, and the normal points up at the ball.
  EXPECT_NEAR(rel->speed, std::sqrt(2 * 9.81f * 1.5f), 0.6f);
  EXPECT_GT(rel->normalY, 0.9f);
}

TEST(Contacts, LayerMatrixDecidesWhichLayersMeet) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* runner = Box(w.scene(), "Runner", {0, 0, 0}, {1, 1, 1}, true);
  runner->SetLayer(8);
  AddBody(runner, true);
  Listen(runner, log);
  GameObject* same = Box(w.scene(), "Ignored", {0, 0, 0}, {2, 2, 2}, true);
  same->SetLayer(9);
  Box(w.scene(), "Seen", {0, 0, 0}, {2, 2, 2}, true)->SetLayer(10);
  Physics::IgnoreLayerCollision(8, 9);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  w.Frames(2);
  EXPECT_EQ(log, std::vector<std::string>{"Runner enter Seen"});
  // Meeting again at run time finds the pair that still holds.
  Physics::IgnoreLayerCollision(8, 9, false);
  w.Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"Runner enter Seen", "Runner enter Ignored"}));
}

TEST(Contacts, SceneSettingsSetGravityAndTheLayerMatrix) {
  test::TempFolder dir;
  test::WriteFile(dir / "good.json",
                  R"({"settings": {"gravity": [0, -20, 0], "layerCollisions": [[8, 9, false]]}, "objects": []})");
  test::WriteFile(dir / "bad.json", R"({"settings": {"layerCollisions": [[8, 40, false]]}, "objects": []})");
  test::WriteFile(dir / "shape.json", R"({"settings": {"layerCollisions": [[8, 9]]}, "objects": []})");
  test::WriteFile(dir / "fling.json", R"({"settings": {"gravity": [0, -1e300, 0]}, "objects": []})");
  test::TestWorld w(dir.path());
  w.LoadScene("good.json");
  EXPECT_EQ(Physics::gravity(), Vec3(0, -20, 0));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 10));
  auto message = [&](const char* file) {
    try {
      w.LoadScene(file);
    } catch (const LoadError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // The scene file is named, like any other fault in it.
  EXPECT_EQ(message("bad.json"), "bad.json: /settings/layerCollisions/0: a layer is 0 to 31");
  EXPECT_EQ(message("shape.json"),
            "shape.json: /settings/layerCollisions/0: expected [layer, layer, collide], such as [8, 9, false]");
  EXPECT_EQ(message("fling.json"), "fling.json: /settings/gravity/1: gravity is at most 10000 on an axis");
  EXPECT_EQ(Physics::gravity(), Vec3(0, -20, 0));  // the failed load left the good scene's gravity
}

TEST(Contacts, TriggerPairsEndTheStepTheirShapesPart) {
  // A long volume turned across the world axes, as a floor on a bending track
  // is, and a small trigger leaving it along its length, one unit a step.
  // The pair ends on the very step the shapes part.
  test::TestWorld w;
  std::vector<std::string> log;
  const Quat turn = glm::angleAxis(glm::radians(20.0f), Vec3(0, 1, 0));
  GameObject* floor = Box(w.scene(), "Floor", {0, 0, 0}, {16, 7, 60}, true);  // along its z: -30..30
  floor->transform().SetRotation(turn);
  GameObject* car = Box(w.scene(), "Car", {0, 0, 0}, {1, 2, 1}, true);
  AddBody(car, true);
  Listen(car, log);
  PhysicsWorld& world = *PhysicsWorld::Current();
  int exitStep = -1;
  for (int k = 0; k < 10; ++k) {
    const float along = 25.25f + static_cast<float>(k);  // the car spans along-0.5 .. along+0.5
    car->transform().SetPositionAndRotation(turn * Vec3(0, 1, along), turn);
    world.Step(0.02f);
    if (k == 0) {
      EXPECT_EQ(log, std::vector<std::string>{"Car enter Floor"});
    }
    if (exitStep < 0 && Count(log, "Car exit Floor")) exitStep = k;
  }
  EXPECT_EQ(exitStep, 6);  // at 31.25 the car starts 0.75 past the end; at 30.25 it still overlaps
  EXPECT_EQ(Count(log, "Car exit Floor"), 1);
}

TEST(Contacts, TriggerOverlapOfEachShapePair) {
  // Spheres, boxes and capsules (each as a trigger on a kinematic body) just
  // apart and just overlapping a static trigger of each shape.
  struct Shape {
    const char* name;
    int kind;  // 0 box 1, 1 sphere radius 0.5, 2 capsule radius 0.5 height 2 along y
  };
  const Shape shapes[] = {{"box", 0}, {"sphere", 1}, {"capsule", 2}};
  auto add = [](GameObject* o, int kind) -> Collider* {
    if (kind == 0) return AddBox(o, {1, 1, 1}, true);
    if (kind == 1) {
      auto* s = o->AddComponent<SphereCollider>();
      s->radius = 0.5f;
      s->isTrigger = true;
      return s;
    }
    auto* c = o->AddComponent<CapsuleCollider>();
    c->radius = 0.5f;
    c->height = 2;
    c->isTrigger = true;
    return c;
  };
  for (const Shape& a : shapes)
    for (const Shape& b : shapes) {
      SCOPED_TRACE(std::string(a.name) + " and " + b.name);
      test::TestWorld w;
      std::vector<std::string> log;
      GameObject* fixed = w.scene().CreateObject("Fixed");
      add(fixed, a.kind);
      GameObject* mover = w.scene().CreateObject("Mover");
      add(mover, b.kind);
      AddBody(mover, true);
      Listen(mover, log);
      // Side by side along x, centres 1 apart when the half widths (0.5 each) meet.
      for (float gap : {0.05f, -0.05f, 0.05f}) {
        mover->transform().SetPosition({1 + gap, 0, 0});
        PhysicsWorld::Current()->Step(0.02f);
      }
      EXPECT_EQ(log, (std::vector<std::string>{"Mover enter Fixed", "Mover exit Fixed"}));
    }
}

TEST(Contacts, WatchedCollidersFollowEveryKindOfChange) {
  // The world syncs only colliders that moved or changed: a move through a
  // grandparent, a new parent that is a body, a layer and a size change must
  // all still reach it.
  test::TestWorld w;
  std::vector<std::string> log;
  PhysicsWorld& world = *PhysicsWorld::Current();
  Box(w.scene(), "Volume", {0, 0, 20}, {4, 4, 4}, true);  // the still volume the probe meets
  GameObject* cart = w.scene().CreateObject("Cart");
  AddBody(cart, true);
  GameObject* holder = w.scene().CreateObject("Holder");
  GameObject* arm = w.scene().CreateObject("Arm", holder);
  GameObject* probe = Box(w.scene(), "Probe", {0, 0, 0}, {1, 1, 1}, true, arm);
  Listen(probe, log);
  world.Step(0.02f);
  ASSERT_TRUE(log.empty());

  probe->SetParent(cart);  // it now rides on the cart's body
  world.Step(0.02f);
  cart->transform().SetPosition({0, 0, 20});
  world.Step(0.02f);
  EXPECT_EQ(log, std::vector<std::string>{"Probe enter Volume"});

  log.clear();
  probe->SetParent(arm);  // back under the holder, moved away with it
  holder->transform().SetPosition({0, 0, -50});
  world.Step(0.02f);
  EXPECT_EQ(log, std::vector<std::string>{"Probe exit Volume"});

  log.clear();
  probe->SetParent(cart, false);                    // riding the body again
  probe->transform().SetLocalPosition({0, 0, 14});  // at z 34, apart from the volume (18 to 22)
  world.Step(0.02f);
  EXPECT_TRUE(log.empty());
  probe->GetComponent<BoxCollider>()->size = {1, 1, 30};  // 19 to 49: into the volume
  world.Step(0.02f);
  EXPECT_EQ(log, std::vector<std::string>{"Probe enter Volume"});

  log.clear();
  world.SetLayersCollide(0, 5, false);
  probe->SetLayer(5);  // a layer that does not meet the volume's: it leaves
  world.Step(0.02f);
  probe->SetLayer(0);
  world.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"Probe exit Volume", "Probe enter Volume"}));
}
