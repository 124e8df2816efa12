#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhysicsTestKit.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

void ExpectNear(Vec3 got, Vec3 want, float tol, const char* what) {
  EXPECT_NEAR(glm::distance(got, want), 0, tol) << what << ": got (" << got.x << ", " << got.y << ", " << got.z
                                                << "), want (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// A body whose one solid, a ball of radius 0.5, sits 1 up from its object's
// origin: its centre of mass is there, and I = 2/5 m r^2 = 0.2 for 2 kg.
struct OffCentre {
  GameObject* obj = nullptr;
  Rigidbody* rb = nullptr;
  static constexpr Vec3 kStart{0, 10, 0};
  static constexpr Vec3 kCentre{0, 1, 0};
  static constexpr float kInertia = 0.2f;

  OffCentre(Scene& s, bool kinematic, bool gravity = false) {
    obj = s.CreateObject("Lump");
    obj->transform().SetPosition(kStart);
    auto* ball = obj->AddComponent<SphereCollider>();
    ball->SetRadius(0.5f);
    ball->SetCenter(kCentre);
    rb = AddBody(obj, kinematic, 2, gravity);
    rb->angularDrag = 0;
  }
  Vec3 centre() const { return obj->transform().position() + obj->transform().rotation() * kCentre; }
};

struct Touches : Component {
  std::vector<ContactPoint> points;
  void OnCollisionEnter(Collision& c) override { points.insert(points.end(), c.contacts.begin(), c.contacts.end()); }
};

}  // namespace

TEST(CentreOfMass, IsTheVolumeWeightedCentreOfTheSolidColliders) {
  test::TestWorld w;
  Scene& s = w.scene();
  GameObject* pair = s.CreateObject("Pair");
  pair->transform().SetPosition({5, 0, 0});
  pair->transform().SetRotation(glm::angleAxis(0.5f, Vec3(0, 1, 0)));
  AddBox(pair, {1, 1, 1});                        // volume 1 at the origin
  GameObject* arm = s.CreateObject("Arm", pair);  // volume 2, 3 along x
  arm->transform().SetLocalPosition({3, 0, 0});
  AddBox(arm, {2, 1, 1});
  AddBox(pair, {4, 4, 4}, /*trigger=*/true, {0, -5, 0});  // triggers weigh nothing
  Rigidbody* pairBody = AddBody(pair, false, 1, false);

  GameObject* ghost = s.CreateObject("Ghost");
  AddBox(ghost, {1, 1, 1}, /*trigger=*/true, {0, 2, 0});
  Rigidbody* ghostBody = AddBody(ghost, false, 1, false);

  w.Frames(1);
  ExpectNear(pairBody->centerOfMass(), {2, 0, 0}, 1e-5f, "two boxes");
  ExpectNear(ghostBody->centerOfMass(), {0, 0, 0}, 0, "only a trigger");
  // The object, not the centre, is what the game reads back, and it has not moved.
  ExpectNear(pair->transform().position(), {5, 0, 0}, 1e-5f, "pair's object");
  ExpectNear(pairBody->position(), {5, 0, 0}, 1e-5f, "pair's body position");
}

// What the game does to and reads from a body whose collider is off its
// origin, each against the point the body really turns about.
TEST(CentreOfMass, OffCentreBodyMovesTurnsAndIsFoundWhereItsObjectSays) {
  struct Case {
    const char* name;
    bool kinematic;
    std::function<void(test::TestWorld&, OffCentre&)> run;
  };
  const Case cases[] = {
      {"left alone it stays put", false,
       [](test::TestWorld& w, OffCentre& b) {
         w.Seconds(1);
         ExpectNear(b.obj->transform().position(), OffCentre::kStart, 1e-5f, "object");
         ExpectNear(b.rb->centerOfMass(), OffCentre::kCentre, 1e-6f, "centre of mass");
       }},
      {"a torque turns it about its centre", false,
       [](test::TestWorld& w, OffCentre& b) {
         w.Frames(1);
         b.rb->AddTorque({0, 0, 1}, ForceMode::Impulse);
         w.Frames(1);
         EXPECT_NEAR(b.rb->angularVelocity().z, 1 / OffCentre::kInertia, 1e-3f);
         EXPECT_GT(glm::angle(b.obj->transform().rotation()), 0.09f);
         ExpectNear(b.centre(), OffCentre::kStart + OffCentre::kCentre, 1e-5f, "centre");
         ExpectNear(b.rb->position(), b.obj->transform().position(), 1e-5f, "body position");
         ExpectNear(b.rb->velocity(), Vec3(0), 1e-5f, "velocity of the centre");
       }},
      {"a force at its origin pushes it without a turn", false,
       [](test::TestWorld& w, OffCentre& b) {
         b.rb->AddForce({1, 0, 0}, ForceMode::Impulse);
         w.Frames(1);
         ExpectNear(b.rb->velocity(), {0.5f, 0, 0}, 1e-5f, "velocity");
         ExpectNear(b.rb->angularVelocity(), Vec3(0), 1e-6f, "spin");
       }},
      {"a push at its origin turns it about its centre", false,
       [](test::TestWorld& w, OffCentre& b) {
         b.rb->AddForceAtPosition({1, 0, 0}, OffCentre::kStart, ForceMode::Impulse);
         w.Frames(1);
         ExpectNear(b.rb->velocity(), {0.5f, 0, 0}, 1e-5f, "velocity");
         // r = origin - centre = (0, -1, 0); r x f = (0, 0, 1).
         ExpectNear(b.rb->angularVelocity(), {0, 0, 1 / OffCentre::kInertia}, 1e-3f, "spin");
       }},
      {"a push at its centre does not turn it", false,
       [](test::TestWorld& w, OffCentre& b) {
         w.Frames(1);
         b.rb->AddForceAtPosition({1, 0, 0}, b.centre(), ForceMode::Impulse);
         w.Frames(1);
         ExpectNear(b.rb->angularVelocity(), Vec3(0), 1e-6f, "spin");
       }},
      {"the velocity set is its centre's", false,
       [](test::TestWorld& w, OffCentre& b) {
         b.rb->SetAngularVelocity({0, 0, 5});
         b.rb->SetVelocity({1, 0, 0});
         w.Frames(2);
         const float moved = 0.02f * static_cast<float>(PhysicsWorld::Current()->stepCount());
         ASSERT_GT(moved, 0);
         ExpectNear(b.rb->velocity(), {1, 0, 0}, 1e-5f, "velocity");
         ExpectNear(b.rb->angularVelocity(), {0, 0, 5}, 1e-5f, "spin");
         const Vec3 centre = OffCentre::kStart + OffCentre::kCentre + Vec3(moved, 0, 0);
         ExpectNear(b.centre(), centre, 1e-5f, "centre");
         const float turn = 5 * moved;
         ExpectNear(b.obj->transform().position(), centre + Vec3(std::sin(turn), -std::cos(turn), 0), 1e-4f, "origin");
       }},
      {"a dynamic body takes a move at once", false,
       [](test::TestWorld& w, OffCentre& b) {
         b.rb->MovePosition({0, 5, 0});
         b.rb->MoveRotation(glm::angleAxis(kPi / 2, Vec3(0, 0, 1)));
         w.Frames(1);
         ExpectNear(b.obj->transform().position(), {0, 5, 0}, 1e-5f, "origin");
         ExpectNear(b.centre(), {-1, 5, 0}, 1e-5f, "centre");
       }},
      {"a kinematic body moves and turns about its origin", true,
       [](test::TestWorld& w, OffCentre& b) {
         w.Frames(1);
         b.rb->MovePosition({3, 10, 0});
         b.rb->MoveRotation(glm::angleAxis(kPi / 2, Vec3(0, 0, 1)));
         w.Frames(1);
         ExpectNear(b.obj->transform().position(), {3, 10, 0}, 1e-5f, "origin");
         ExpectNear(b.rb->position(), {3, 10, 0}, 1e-5f, "body position");
         RaycastHit hit;
         ASSERT_TRUE(Physics::Raycast({2, 20, 0}, {0, -1, 0}, hit));
         ExpectNear(hit.point, {2, 10.5f, 0}, 1e-3f, "ray hit on the ball");
         // Moved by the game, it stays where it is put.
         b.obj->transform().SetPosition({0, 0, 0});
         w.Frames(2);
         ExpectNear(b.obj->transform().position(), Vec3(0), 1e-6f, "set by the game");
       }},
      {"rays and triggers find it where its object stands", false,
       [](test::TestWorld& w, OffCentre& b) {
         AddBox(b.obj, {0.2f, 0.2f, 0.2f}, /*trigger=*/true, {0, 3, 0});
         b.rb->SetAngularVelocity({0, 0, kPi / 2 / 0.2f});  // a quarter turn in 0.2 s
         w.Seconds(0.2);
         b.rb->SetAngularVelocity(Vec3(0));
         w.Frames(1);
         // Turned about the centre (0, 11, 0), which stayed put; the trigger, 3
         // up from the origin, went with the object.
         const Quat turned = b.obj->transform().rotation();
         EXPECT_GT(glm::angle(turned), 1.0f);
         ExpectNear(b.obj->transform().position(), Vec3(0, 11, 0) + turned * Vec3(0, -1, 0), 1e-4f, "origin");
         RaycastHit hit;
         ASSERT_TRUE(Physics::Raycast({0, 20, 0}, {0, -1, 0}, hit));
         EXPECT_NEAR(hit.point.y, 11.5f, 2e-3f);
         EXPECT_FALSE(hit.collider->isTrigger());
         const Vec3 trigger = Vec3(0, 11, 0) + turned * Vec3(0, 2, 0);
         const auto hits = Physics::RaycastAll(trigger + Vec3(0, 5, 0), {0, -1, 0}, 5.2f);
         ASSERT_EQ(hits.size(), 1u);
         EXPECT_TRUE(hits[0].collider->isTrigger());
         EXPECT_NEAR(hits[0].point.y, trigger.y + 0.1f, 0.05f);  // a turned box
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    OffCentre b(w.scene(), c.kinematic);
    c.run(w, b);
  }
}

TEST(CentreOfMass, JointAnchorsStayOnTheObjectWhenItsCentreMoves) {
  test::TestWorld w;
  OffCentre b(w.scene(), false, /*gravity=*/true);
  b.obj->AddComponent<FixedJoint>();  // holds its origin (and turn) to the world
  w.Seconds(0.5);
  ExpectNear(b.obj->transform().position(), OffCentre::kStart, 0.02f, "held");
  // A second ball moves the centre of mass; the joint still holds the same point.
  auto* more = b.obj->AddComponent<SphereCollider>();
  more->SetRadius(0.5f);
  more->SetCenter({2, 0, 0});
  w.Seconds(0.5);
  ExpectNear(b.rb->centerOfMass(), {1, 0.5f, 0}, 1e-5f, "new centre");
  ExpectNear(b.obj->transform().position(), OffCentre::kStart, 0.02f, "still held");
}

TEST(CentreOfMass, ContactPointsAreWhereTheSolidTouches) {
  test::TestWorld w;
  Box(w.scene(), "Floor", {0, -0.5f, 0}, {20, 1, 20});
  OffCentre b(w.scene(), false, /*gravity=*/true);
  b.obj->transform().SetPosition({2, -0.3f, 0});  // the ball's bottom 0.2 above the floor
  auto* touches = b.obj->AddComponent<Touches>();
  w.Seconds(1);
  ASSERT_FALSE(touches->points.empty());
  for (const ContactPoint& p : touches->points) {
    EXPECT_NEAR(p.point.x, 2, 0.02f);
    EXPECT_NEAR(p.point.y, 0, 0.02f);
  }
  ExpectNear(b.obj->transform().position(), {2, -0.5f, 0}, 0.03f, "resting");
}

// A person-like body (origin at its feet, a capsule centred 1.3 up) knocked
// over onto a floor lies down and goes to sleep; turning about its feet it
// stood back up and rocked on one point for ever.
TEST(CentreOfMass, AKnockedOverFigureLiesDownAndSleeps) {
  test::TestWorld w;
  Box(w.scene(), "Floor", {0, -0.5f, 0}, {40, 1, 40});
  GameObject* person = w.scene().CreateObject("Person");
  person->transform().SetRotation(glm::angleAxis(1.0f, Vec3(0, 0, 1)));
  auto* capsule = person->AddComponent<CapsuleCollider>();
  capsule->SetCenter({0, 1.3f, 0});
  capsule->SetRadius(0.6f);
  capsule->SetHeight(2.6f);
  Rigidbody* rb = AddBody(person, false, 0.5f);
  w.Seconds(8);
  const Vec3 up = person->transform().rotation() * Vec3(0, 1, 0);
  EXPECT_LT(std::abs(up.y), 0.05f) << "it should lie on its side";
  EXPECT_TRUE(rb->IsSleeping());
}
