/*
 * Checks spring and fixed joints by running them in a simulated world and comparing positions,
 * velocities and the joint count with what simple mechanics predicts. A test first builds a world,
 * adds objects with colliders, bodies and joints, and then advances it by frames or seconds. Edits
 * to a joint and destroyed objects are given at least one frame before their effect on the
 * simulation is checked, so the order of edit, step and check matters. Several tests first assert
 * that a body is moving or asleep, because the final check would prove nothing otherwise.
 */
#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Joint.h"
#include "platform/reflect/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

struct Pair {
  GameObject* a;
  GameObject* b;
  SpringJoint* joint;
};

// Two free bodies 4 units apart in x, without gravity, joined by a spring
// that pulls their centres together.
Pair SpringPair(Scene& s, float spring) {
  Pair p;
  p.a = s.CreateObject("A");
  p.a->AddComponent<SphereCollider>()->SetRadius(0.2f);
  AddBody(p.a, false, 1, false);
  p.b = s.CreateObject("B");
  p.b->transform().SetPosition({4, 0, 0});
  p.b->AddComponent<SphereCollider>()->SetRadius(0.2f);
  AddBody(p.b, false, 1, false);
  p.joint = p.a->AddComponent<SpringJoint>();
  p.joint->connectedBody = p.b->GetComponent<Rigidbody>();
  // Left off, the connected anchor stays at B's centre, so the spring starts stretched by the full
  // 4 units.
  p.joint->autoConfigureConnectedAnchor = false;
  p.joint->spring = spring;
  p.joint->damper = 0.5f;
  return p;
}

float Gap(const Pair& p) { return glm::distance(p.a->transform().position(), p.b->transform().position()); }

}  // namespace

TEST(Joints, SpringPullsTwoBodiesTogether) {
  test::TestWorld w;
  Pair p = SpringPair(w.scene(), 10);
  w.Frames(1);
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 1u);
  const float before = Gap(p);
  // Kept short because Gap has no sign. With 10 between two unit masses the centres first meet
  // after roughly 0.35 s or a little later, so at 0.3 s the gap is still shrinking; a longer run
  // could overshoot and widen it again.
  w.Seconds(0.3);
  const float after = Gap(p);
  EXPECT_LT(after, before - 0.5f);
  // Equal masses meet in the middle.
  EXPECT_NEAR(p.a->transform().position().x + p.b->transform().position().x, 4, 1e-3f);
}

TEST(Joints, BreakForceZeroBreaksOnTheNextStep) {
  test::TestWorld w;
  Pair p = SpringPair(w.scene(), 10);
  struct Hears : Component {
    // Starts at -1 so that a reported force of 0 can be told from a call that never came.
    float force = -1;
    void OnJointBreak(float f) { force = f; }
    static void Describe(TypeBuilder<Hears>& t) { SD_OPS(t, OnJointBreak); }
  };
  // Static, so repeating the test in one process does not register the same name twice.
  static const TypeInfo& hearsType = TypeRegistry::Get().Register<Hears>("JointTestHears");  // once
  auto* hears = static_cast<Hears*>(TypeRegistry::Get().AddComponent(*p.a, hearsType));
  // Gives the bodies speed before the break; the drift check at the end needs it.
  w.Seconds(0.1);
  ASSERT_EQ(PhysicsWorld::Current()->jointCount(), 1u);
  p.joint->breakForce = 0;
  // The pointer in p.joint would dangle once the joint is removed, while this Ref reads as null.
  const Ref<SpringJoint> joint(p.joint);
  w.Frames(1);
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 0u);
  EXPECT_EQ(joint.get(), nullptr);  // removed from its object at the end of that frame
  EXPECT_EQ(hears->force, 0);
  // Free of the spring, the bodies drift at the speeds they had.
  const Vec3 va = p.a->GetComponent<Rigidbody>()->velocity();
  const Vec3 pa = p.a->transform().position();
  w.Seconds(0.2);
  // A spring still at work would pull A more than half a unit off this straight line in 0.2 s, far
  // beyond the tolerance.
  EXPECT_NEAR(p.a->transform().position().x, pa.x + va.x * 0.2f, 1e-3f);
}

TEST(Joints, ExceededBreakForceBreaksTheJoint) {
  test::TestWorld w;
  // A heavy ball hangs from a fixed point on a fixed joint that holds 5 N.
  GameObject* ball = w.scene().CreateObject("Ball");
  ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
  AddBody(ball, false, 10);
  auto* j = ball->AddComponent<FixedJoint>();
  // The ball weighs 10 * 9.81, about 98 N, so its weight alone exceeds the limit in the first
  // frame.
  j->breakForce = 5;
  const Ref<FixedJoint> ref(j);
  w.Frames(1);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 0u);
  w.Seconds(0.5);
  // Free fall for 0.5 s covers about 1.2 units, so the bound leaves a wide margin.
  EXPECT_LT(ball->transform().position().y, -0.5f);
}

TEST(Joints, FixedJointHoldsItsPose) {
  test::TestWorld w;
  GameObject* ball = w.scene().CreateObject("Ball");
  // Away from the origin, so a joint that held the ball to the world's origin would fail the
  // check. Unheld, it would fall about 4.9 units in the second below.
  ball->transform().SetPosition({1, 2, 3});
  ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
  AddBody(ball, false, 1);
  ball->AddComponent<FixedJoint>();  // to the world, where it stands
  w.Seconds(1);
  EXPECT_NEAR(glm::distance(ball->transform().position(), Vec3(1, 2, 3)), 0, 0.02f);
}

TEST(Joints, JointWithoutABodyGetsOne) {
  test::TestWorld w;
  GameObject* o = w.scene().CreateObject("Link");
  o->AddComponent<SpringJoint>();
  ASSERT_NE(o->GetComponent<Rigidbody>(), nullptr);
  // The body added on the joint's behalf must carry its type information too, which the null check
  // above would not show.
  EXPECT_NE(o->GetComponent<Rigidbody>()->typeInfo(), nullptr);
}

TEST(Joints, TemplatesDeclareBodiesAndJointsWithConnectedBodiesByReference) {
  test::TempFolder dir;
  test::WriteFile(dir / "net.json", R"({
    "name": "Net",
    "children": [
      {"name": "Top", "id": "top", "position": [0, 0, 0],
       "components": [{"type": "SphereCollider", "radius": 0.1},
                      {"type": "Rigidbody", "isKinematic": true}]},
      {"name": "Low", "position": [0, -1, 0],
       "components": [{"type": "SphereCollider", "radius": 0.1},
                      {"type": "Rigidbody", "mass": 0.5, "constraints": ["FreezePositionX", "FreezePositionZ"]},
                      {"type": "SpringJoint", "connectedBody": "#top:Rigidbody", "spring": 40, "damper": 4,
                       "autoConfigureConnectedAnchor": false}]}
    ]})");
  test::WriteFile(dir / "bad.json", R"({"components": [{"type": "Rigidbody", "mass": 0}]})");
  test::WriteFile(dir / "badSpring.json", R"({"components": [{"type": "SpringJoint", "spring": -1}]})");
  test::WriteFile(dir / "badBox.json", R"({"components": [{"type": "BoxCollider", "size": [1, -1, 1]}]})");
  test::WriteFile(dir / "badConstraint.json", R"({"components": [{"type": "Rigidbody", "constraints": "FreezeUp"}]})");
  test::TestWorld w(dir.path());
  GameObject* net = Instantiate(*w.engine().assets().LoadTemplate("net.json"));
  auto* spring = net->Find("Low")->GetComponent<SpringJoint>();
  ASSERT_NE(spring, nullptr);
  // The "#top:Rigidbody" reference must lead to the body inside this instance, found by the id of
  // the sibling object and the component's type.
  EXPECT_EQ(spring->connectedBody.get(), net->Find("Top")->GetComponent<Rigidbody>());
  EXPECT_EQ(net->Find("Low")->GetComponent<Rigidbody>()->constraints, kFreezePositionX | kFreezePositionZ);
  // Low starts at -1 and has to rise to about -0.123. With damping 4 on 0.5 kg the swing fades by
  // a factor of e^-8 in 2 s, well inside the tolerance.
  w.Seconds(2);
  // Hanging from the top on a spring of 40 with 0.5 kg: it settles about g m / k below its anchor.
  EXPECT_NEAR(net->Find("Low")->transform().position().y, -9.81f * 0.5f / 40, 0.05f);

  // Returns the text of the load error, or an empty string if the file loads, so a template
  // wrongly accepted fails the comparison. Other exceptions pass through and fail the test.
  auto message = [&](const char* file) {
    try {
      w.engine().assets().LoadTemplate(file);
    } catch (const LoadError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message("bad.json"), "bad.json: /components/0/mass: a body's mass must be above 0");
  EXPECT_EQ(message("badBox.json"), "badBox.json: /components/0/size: a box's size cannot be negative");
  EXPECT_EQ(message("badSpring.json"), "badSpring.json: /components/0/spring: cannot be negative");
  // Searching backwards from position 0 can match only at the very start, so this checks a prefix
  // and leaves the rest of the message open.
  EXPECT_EQ(message("badConstraint.json")
                .rfind("badConstraint.json: /components/0/constraints: unknown constraint \"FreezeUp\"", 0),
            0u);
}

TEST(Joints, RemovingTheConnectedBodyLeavesTheJointIdle) {
  test::TestWorld w;
  Pair p = SpringPair(w.scene(), 10);
  w.Seconds(0.1);
  sd::Destroy(p.b);
  w.Frames(1);
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 0u);
  // Not pulled towards the world origin, where the old connected anchor would lie.
  const Vec3 v = p.a->GetComponent<Rigidbody>()->velocity();
  const Vec3 at = p.a->transform().position();
  // Without real speed here, a body that simply stopped would also pass the drift check.
  ASSERT_GT(v.x, 0.5f);
  w.Seconds(0.2);
  EXPECT_NEAR(p.a->transform().position().x, at.x + v.x * 0.2f, 1e-3f);
}

TEST(Joints, AJointHeldToTheWorldThenGivenARemovedBodyHoldsToNothing) {
  test::TestWorld w;
  Pair p = SpringPair(w.scene(), 10);
  // Taken while B still exists; after the destroy it is a reference to something gone, which the
  // joint must treat differently from a plain null.
  const Ref<Rigidbody> gone = p.b->GetComponent<Rigidbody>();
  p.joint->connectedBody = nullptr;  // held to the world
  sd::Destroy(p.b);
  w.Seconds(0.1);
  ASSERT_EQ(PhysicsWorld::Current()->jointCount(), 1u);
  // The same bodies as it was built on, but its connected body now names
  // one that is gone: it lets go of the world too.
  p.joint->connectedBody = gone;
  w.Frames(1);
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 0u);
}

TEST(Joints, SpringAndConnectedBodyChangedWhileRunning) {
  test::TestWorld w;
  Pair p = SpringPair(w.scene(), 10);
  w.Seconds(0.1);
  // A spring of 0 with no damping pulls no more: both drift at the speeds they have.
  p.joint->spring = 0;
  p.joint->damper = 0;
  // One frame lets the new values reach the simulation before the speed is sampled.
  w.Frames(1);
  const Vec3 v = p.a->GetComponent<Rigidbody>()->velocity();
  const Vec3 at = p.a->transform().position();
  ASSERT_GT(v.x, 0.1f);
  w.Seconds(0.2);
  EXPECT_NEAR(p.a->transform().position().x, at.x + v.x * 0.2f, 1e-3f);
  // Stiff again and tied to a third body far below: A now heads down to it.
  GameObject* c = w.scene().CreateObject("C");
  c->transform().SetPosition({0, -6, 0});
  AddBody(c, false, 1, false);
  p.joint->spring = 20;
  p.joint->connectedBody = c->GetComponent<Rigidbody>();
  const float y = p.a->transform().position().y;
  w.Seconds(0.3);
  EXPECT_LT(p.a->transform().position().y, y - 0.3f);
  // Retargeting must replace the tie to B; a count of 2 would mean the old one was still there.
  EXPECT_EQ(PhysicsWorld::Current()->jointCount(), 1u);
}

TEST(Joints, MovingAKinematicAnchorWakesWhatHangsFromIt) {
  test::TestWorld w;
  GameObject* anchor = w.scene().CreateObject("Anchor");
  AddBody(anchor, true);
  GameObject* weight = w.scene().CreateObject("Weight");
  weight->transform().SetPosition({0, -1, 0});
  weight->AddComponent<SphereCollider>()->SetRadius(0.1f);
  Rigidbody* body = AddBody(weight, false, 0.5f);
  // Drag drains the bouncing so that the weight can fall asleep within the 6 s.
  body->drag = 2;
  auto* spring = anchor->AddComponent<SpringJoint>();
  spring->connectedBody = body;
  spring->autoConfigureConnectedAnchor = false;
  spring->spring = 40;
  w.Seconds(6);
  // The wake-up is only tested if the weight really sleeps before the anchor moves.
  ASSERT_TRUE(body->IsSleeping());
  const Vec3 rest = weight->transform().position();
  anchor->transform().SetPosition({3, 0, 0});
  w.Seconds(2);
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_GT(weight->transform().position().x, rest.x + 2);
}

TEST(Joints, ASpringChangedWhileItsBodySleepsTakesEffect) {
  test::TestWorld w;
  GameObject* top = w.scene().CreateObject("Top");
  AddBody(top, true);
  GameObject* weight = w.scene().CreateObject("Weight");
  weight->transform().SetPosition({0, -0.2f, 0});
  weight->AddComponent<SphereCollider>()->SetRadius(0.1f);
  Rigidbody* body = AddBody(weight, false, 0.5f);
  body->drag = 2;
  auto* spring = top->AddComponent<SpringJoint>();
  spring->connectedBody = body;
  spring->autoConfigureConnectedAnchor = false;
  spring->spring = 40;
  w.Seconds(6);
  ASSERT_TRUE(body->IsSleeping());
  const float stiff = weight->transform().position().y;
  // The stretch at rest is m g / k: 0.5 * 9.81 / 40 is about 0.12, and with 10 it is about 0.49.
  // The weight should sink some 0.37, but only if the change wakes it.
  spring->spring = 10;  // softer: it hangs lower
  w.Seconds(3);
  EXPECT_LT(weight->transform().position().y, stiff - 0.1f);
}
