/*
 * Checks rigid bodies against values worked out by hand: falling, impulses, constraints, kinematic
 * moves, compound bodies and a change of step length. Each test gives an object its colliders,
 * adds a body, runs the world for some time and then reads the result from the body, its transform
 * or a ray query. The physics world is reached through PhysicsWorld::Current(), so a test world
 * must exist first. The last test changes bodies that have been left alone, to show that skipping
 * idle ones loses nothing.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// Makes the object and its collider only; the body is added by the caller, with its own mass and
// gravity.
GameObject* Ball(Scene& s, const char* name, Vec3 pos, float radius = 0.5f) {
  GameObject* o = s.CreateObject(name);
  o->transform().SetPosition(pos);
  o->AddComponent<SphereCollider>()->SetRadius(radius);
  return o;
}

}  // namespace

TEST(Bodies, DynamicBodyFallsUnderGravity) {
  test::TestWorld w;
  GameObject* ball = Ball(w.scene(), "Ball", {0, 100, 0});
  Rigidbody* rb = AddBody(ball, false);
  rb->angularDrag = 0;
  w.Seconds(1);  // 50 steps of 0.02 s
  ASSERT_EQ(PhysicsWorld::Current()->stepCount(), 50);
  // Bullet's integrator: velocity first, then position, each step.
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
  // With velocity updated first, step n falls n * g * dt * dt, and the sum over 50 steps uses 50 *
  // 51 / 2 = 1275. That gives about 5.00 units, where the textbook half g t squared gives 4.905,
  // so the difference is far outside the tolerance.
  const float fallen = 9.81f * 0.02f * 0.02f * 50 * 51 / 2;
  EXPECT_NEAR(ball->transform().position().y, 100 - fallen, 1e-3f);
  EXPECT_NEAR(rb->position().y, ball->transform().position().y, 1e-5f);
}

TEST(Bodies, ImpulseAndTorqueMoveAndTurnIt) {
  test::TestWorld w;
  GameObject* ball = Ball(w.scene(), "Ball", {0, 0, 0}, 0.5f);
  Rigidbody* rb = AddBody(ball, false, 2, false);
  // Without this, drag would take a little off the spin in each step and the exact value below
  // would not hold.
  rb->angularDrag = 0;
  rb->AddForce({0, 0, 10}, ForceMode::Impulse);
  rb->AddTorque({0, 1, 0}, ForceMode::Impulse);
  w.Frames(1);  // one step
  // A solid sphere: I = 2/5 m r^2.
  const float inertia = 0.4f * 2 * 0.25f;
  EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);
  // The inertia is 0.2, so an impulse of 1 gives 5 radians per second, and a step of 0.02 s turns
  // the ball by 0.1 radians.
  EXPECT_NEAR(rb->angularVelocity().y, 1 / inertia, 1e-3f);
  EXPECT_NEAR(ball->transform().position().z, 5 * 0.02f, 1e-4f);
  EXPECT_NEAR(ball->transform().eulerAngles().y, (1 / inertia) * 0.02f * kRad2Deg, 0.01f);

  // A force acts over the step: 10 N on 2 kg for 0.02 s adds 0.1 units per
  // second, along the body's own forward, which has turned 0.1 rad about y.
  rb->AddRelativeForce({0, 0, 10});
  w.Frames(1);
  EXPECT_NEAR(rb->velocity().z, 5 + 0.1f * std::cos(0.1f), 1e-4f);
  EXPECT_NEAR(rb->velocity().x, 0.1f * std::sin(0.1f), 1e-4f);
}

TEST(Bodies, KinematicBodyIgnoresGravityUntilSwitchedOff) {
  test::TestWorld w;
  GameObject* box = Box(w.scene(), "Crate", {0, 10, 0}, {1, 1, 1});
  Rigidbody* rb = AddBody(box, true);
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored while kinematic
  w.Seconds(0.5);
  EXPECT_EQ(box->transform().position(), Vec3(0, 10, 0));
  // The body must start to fall when the field is written, with no other call. An impulse kept
  // from before and applied now would send it upward and fail both checks.
  rb->isKinematic = false;
  w.Seconds(0.5);
  EXPECT_LT(box->transform().position().y, 9);
  EXPECT_LT(rb->velocity().y, -4);
}

TEST(Bodies, ConstraintsFreezeWhatTheyName) {
  struct Case {
    const char* name;
    RigidbodyConstraints constraints;
    bool falls;
    bool spins;
  };
  const Case cases[] = {
      {"none", kFreezeNone, true, true},          {"position y", kFreezePositionY, false, true},
      {"rotation", kFreezeRotation, true, false}, {"rotation y only", kFreezeRotationY, true, false},
      {"all", kFreezeAll, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    GameObject* ball = Ball(w.scene(), "Ball", {0, 10, 0});
    Rigidbody* rb = AddBody(ball, false);
    rb->constraints = c.constraints;
    // The torque is about y, so freezing the whole rotation and freezing y alone must both stop
    // it.
    rb->AddTorque({0, 5, 0}, ForceMode::Impulse);
    w.Seconds(0.5);
    // In half a second a free body falls about 1.3 units, to 8.7, so 9.5 clearly separates falling
    // from held.
    EXPECT_EQ(ball->transform().position().y < 9.5f, c.falls);
    EXPECT_EQ(std::abs(rb->angularVelocity().y) > 1, c.spins);
  }
}

TEST(Bodies, KinematicMoveCarriesTheObjectAndPushesADynamicBody) {
  test::TestWorld w;
  Box(w.scene(), "Ground", {0, -0.5f, 0}, {40, 1, 40});
  GameObject* pusher = Box(w.scene(), "Pusher", {0, 0.5f, 0}, {1, 1, 1});
  Rigidbody* kin = AddBody(pusher, true);
  GameObject* block = Box(w.scene(), "Block", {0, 0.5f, 1.2f}, {1, 1, 1});
  AddBody(block, false);
  w.Frames(3);
  for (int i = 1; i <= 30; ++i) {
    // Moves the target 0.1 forward before each frame, from 0.1 to 3.0, so the pusher travels in
    // small steps and meets the block instead of jumping past it.
    kin->MovePosition({0, 0.5f, i * 0.1f});
    w.engine().Frame();
  }
  EXPECT_NEAR(pusher->transform().position().z, 3.0f, 1e-5f);
  // Both boxes are 1 deep, so their centres must be 1 apart when they touch; 0.9 allows a slight
  // overlap.
  EXPECT_GT(block->transform().position().z, 3.0f + 0.9f);
}

TEST(Bodies, SeveralCollidersOnOneObjectFormOneBody) {
  test::TestWorld w;
  GameObject* dumbbell = w.scene().CreateObject("Dumbbell");
  dumbbell->transform().SetPosition({0, 5, 0});
  AddBox(dumbbell, {1, 1, 1}, false, {-2, 0, 0});
  AddBox(dumbbell, {1, 1, 1}, false, {2, 0, 0});
  AddBody(dumbbell, false);
  w.Frames(2);
  EXPECT_EQ(PhysicsWorld::Current()->bodyCount(), 1u);
  // Both halves are seen by queries, each as its own collider, and they move as one.
  const auto hits = Physics::RaycastAll(Vec3(-10, dumbbell->transform().position().y, 0), {1, 0, 0}, 20);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NE(hits[0].collider.get(), hits[1].collider.get());
  EXPECT_EQ(hits[0].gameObject(), dumbbell);
  EXPECT_EQ(hits[0].rigidbody(), dumbbell->GetComponent<Rigidbody>());
  w.Seconds(0.5);
  // DeltaAngle wraps the angle, so a tiny negative turn read as 359.999 still counts as close to
  // 0.
  EXPECT_NEAR(math::DeltaAngle(0, dumbbell->transform().eulerAngles().z), 0, 1e-3f);
  EXPECT_LT(dumbbell->transform().position().y, 4);
}

TEST(Bodies, StepLengthCanChangeWhileRunning) {
  test::TestWorld w;
  GameObject* ball = Ball(w.scene(), "Ball", {0, 100, 0});
  Rigidbody* rb = AddBody(ball, false);
  PhysicsWorld& world = *PhysicsWorld::Current();
  w.Seconds(1);
  EXPECT_EQ(world.stepCount(), 50);
  // The second run adds 200 steps to the 50 already counted, which makes 250.
  Time::SetFixedDeltaTime(0.005f);  // 200 steps per second
  w.Seconds(1);
  EXPECT_EQ(world.stepCount(), 250);
  // Gravity acts per second, whatever the step.
  EXPECT_NEAR(rb->velocity().y, -2 * 9.81f, 1e-3f);
}

TEST(Bodies, ABodyLeftAloneTakesAnyLaterChangeOnTheNextSteps) {
  // A body that nothing touched for many steps is passed over by the sync;
  // each kind of change the game makes to it must still reach Bullet.
  struct Case {
    const char* name;
    // Each case has a change and a condition that is false before it and true some frames after
    // it. Both are plain function pointers, so the lambdas cannot capture anything.
    void (*change)(Rigidbody&);
    bool (*holds)(const Rigidbody&);
  };
  const Case cases[] = {
      {"gravity on", [](Rigidbody& rb) { rb.useGravity = true; },
       [](const Rigidbody& rb) { return rb.position().y < 9.9f; }},
      {"heavier, then an impulse",
       [](Rigidbody& rb) {
         // The impulse of 4 gives a speed of 1 only if the new mass of 4 is already in use when it
         // is applied.
         rb.mass = 4;
         rb.AddForce({0, 0, 4}, ForceMode::Impulse);
       },
       [](const Rigidbody& rb) { return std::abs(rb.velocity().z - 1) < 1e-3f; }},
      {"frozen along x, then pushed",
       [](Rigidbody& rb) {
         rb.constraints = kFreezePositionX;
         rb.AddForce({3, 0, 3}, ForceMode::VelocityChange);
       },
       [](const Rigidbody& rb) { return rb.position().x == 0 && rb.position().z > 0.1f; }},
      {"dragged, then pushed",
       [](Rigidbody& rb) {
         // Without the new drag, the push would leave the body at a speed of 10; a result below 5
         // shows that it was slowed.
         rb.drag = 5;
         rb.AddForce({0, 0, 10}, ForceMode::VelocityChange);
       },
       [](const Rigidbody& rb) { return rb.velocity().z > 0 && rb.velocity().z < 5; }},
      {"dragged through a template field, then pushed",
       [](Rigidbody& rb) {
         // Sets the field by its name instead of through the member, a second way in which a
         // change can arrive.
         LoadField(rb, "drag", 5.0);
         rb.AddForce({0, 0, 10}, ForceMode::VelocityChange);
       },
       [](const Rigidbody& rb) { return rb.velocity().z > 0 && rb.velocity().z < 5; }},
      {"made kinematic through a template field, then moved",
       [](Rigidbody& rb) {
         LoadField(rb, "isKinematic", true);
         rb.MovePosition({0, 12, 0});
       },
       [](const Rigidbody& rb) { return std::abs(rb.position().y - 12) < 1e-4f; }},
      {"moved by the game",
       [](Rigidbody& rb) {
         // Here only the transform changes, so the body has to take its new position from the
         // object.
         rb.transform().SetPosition({5, 10, 0});
       },
       [](const Rigidbody& rb) { return rb.position().x == 5; }},
      {"made kinematic and moved",
       [](Rigidbody& rb) {
         rb.isKinematic = true;
         rb.MovePosition({0, 12, 0});
       },
       [](const Rigidbody& rb) { return std::abs(rb.position().y - 12) < 1e-4f; }},
      {"sent to sleep", [](Rigidbody& rb) { rb.Sleep(); }, [](const Rigidbody& rb) { return rb.IsSleeping(); }},
  };
  // Left alone it falls asleep; kept awake (no sleep threshold) it is still
  // passed over. Either way the change must reach it.
  for (const bool asleep : {false, true}) {
    for (const Case& c : cases) {
      // A sleeping body already meets this condition, so the check that it is false beforehand
      // would fail.
      if (asleep && std::string_view(c.name) == "sent to sleep") continue;
      SCOPED_TRACE(std::string(c.name) + (asleep ? ", asleep" : ", awake"));
      test::TestWorld w;
      GameObject* ball = Ball(w.scene(), "Ball", {0, 10, 0});
      Rigidbody* rb = AddBody(ball, false, 1, false);
      if (!asleep) rb->sleepThreshold = 0;
      w.Frames(20);
      ASSERT_EQ(rb->position(), Vec3(0, 10, 0));
      ASSERT_EQ(rb->IsSleeping(), asleep);
      // Guards against a case that passes without its change having had any effect.
      ASSERT_FALSE(c.holds(*rb));
      c.change(*rb);
      w.Frames(10);
      EXPECT_TRUE(c.holds(*rb));
    }
  }
}
