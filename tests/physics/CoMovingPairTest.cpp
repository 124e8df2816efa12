// Trigger pairs that ride together: two round triggers apart, carried as one
// (so the world may leave their test alone while they keep their distance),
// enter on the very step their own drift brings them within reach, whether
// one slides toward the other or turns its end toward it, and a pair that
// touches stays touching while carried, and leaves on the very step its own
// drift takes it beyond the contact breaking threshold.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestKit.h"
#include "platform/physics/PhysicsInternal.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

enum class Shape { Sphere, UprightCapsule, LyingCapsule };

// A trigger on a kinematic body of its own, as people in their container.
GameObject* Rider(Scene& s, const char* name, GameObject* carrier, Vec3 at, Shape shape) {
  GameObject* o = s.CreateObject(name, carrier);
  o->transform().SetLocalPosition(at);
  AddBody(o, true);
  if (shape == Shape::Sphere) {
    auto* c = o->AddComponent<SphereCollider>();
    c->SetRadius(0.5f);
    c->SetTrigger(true);
  } else {
    auto* c = o->AddComponent<CapsuleCollider>();
    if (shape == Shape::UprightCapsule) {
      c->SetRadius(0.5f);
      c->SetHeight(2);
    } else {  // along x: its core reaches 1.25 either way
      c->SetRadius(0.25f);
      c->SetHeight(3);
      c->SetDirection(CapsuleDirection::X);
    }
    c->SetTrigger(true);
  }
  return o;
}

// A carrier that runs and turns all along, a step at a time; its riders
// move as one with it.
struct Carrier {
  explicit Carrier(Scene& s) : object(s.CreateObject("Carrier")) {}
  void Step() {
    ++steps;
    object->transform().SetPosition({0.6f * steps, 0, 0.25f * steps});
    object->transform().SetRotation(glm::angleAxis(0.02f * steps, Vec3(0, 1, 0)));
    PhysicsWorld::Current()->Step(0.02f);
  }
  GameObject* object;
  int steps = 0;
};

struct Case {
  const char* name;
  Shape a, b;
  Vec3 bAt;       // where b stands from a, both on the carrier
  bool bFirst;    // b joins the world before a
  bool turn;      // b turns about its own origin (else it slides toward a)
  float speed;    // per step: along -x, or radians about y
  int enterStep;  // the first step of b's own motion at which the two are within 1 mm
};

TEST(CoMovingPairs, EnterOnTheStepTheirOwnDriftBringsThemTogether) {
  // Slides: 0.1003 apart, closing 0.0009 a step: 1.3 mm apart after 110 steps,
  // 0.4 mm after 111 (slow enough for the world to measure the pair and
  // leave it alone in between).
  // Turns: the sphere stands 1 from the lying capsule's core line, so the gap is
  // cos(angle) - 0.75: within 1 mm from acos(0.751) / 0.003 = 240.4 steps.
  const Case cases[] = {
      {"capsules slide", Shape::UprightCapsule, Shape::UprightCapsule, {1.1003f, 0, 0}, false, false, 0.0009f, 111},
      {"sphere and capsule slide", Shape::Sphere, Shape::UprightCapsule, {1.1003f, 0, 0}, true, false, 0.0009f, 111},
      {"capsule turns toward a sphere", Shape::Sphere, Shape::LyingCapsule, {0, 0, -1}, false, true, 0.003f, 241},
      {"capsule turns, joined first", Shape::Sphere, Shape::LyingCapsule, {0, 0, -1}, true, true, 0.003f, 241},
      // Two lying capsules turned alike, side by side 0.55 apart (measured
      // and left alone while carried): the gap of the turning one's end is
      // 0.05 - 1.25 sin(angle), within 1 mm from asin(0.0392) / 0.001 = 39.2 steps.
      {"capsules turned alike, one turns",
       Shape::LyingCapsule,
       Shape::LyingCapsule,
       {0, 0, -0.55f},
       false,
       true,
       0.001f,
       40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    std::vector<std::string> log;
    PhysicsWorld& world = *PhysicsWorld::Current();
    Carrier carrier(w.scene());
    GameObject *a = nullptr, *b = nullptr;
    if (c.bFirst) b = Rider(w.scene(), "B", carrier.object, c.bAt, c.b);
    a = Rider(w.scene(), "A", carrier.object, {0, 0, 0}, c.a);
    if (!c.bFirst) b = Rider(w.scene(), "B", carrier.object, c.bAt, c.b);
    Listen(a, log);
    for (int i = 0; i < 30; ++i) carrier.Step();
    ASSERT_TRUE(log.empty());
    int entered = -1;
    for (int k = 1; k <= c.enterStep + 5 && entered < 0; ++k) {
      if (c.turn)
        b->transform().SetLocalRotation(glm::angleAxis(c.speed * k, Vec3(0, 1, 0)));
      else
        b->transform().SetLocalPosition(c.bAt - Vec3(c.speed * k, 0, 0));
      carrier.Step();
      if (!log.empty()) entered = k;
    }
    EXPECT_EQ(entered, c.enterStep);
    // Carried together while touching, they stay touching.
    for (int i = 0; i < 40; ++i) carrier.Step();
    EXPECT_EQ(log, std::vector<std::string>{"A enter B"});
    EXPECT_EQ(world.pairCount(), 1u);
  }
}

TEST(CoMovingPairs, TouchingPairsLeaveOnTheStepTheirOwnDriftPartsThem) {
  // Two upright capsules (radius 0.5, core 1 long) overlapping 0.1, carried
  // as one long enough to be measured and left alone, then one slides away
  // 0.0009 a step. The pair stays while the gap is within the smaller of the
  // two shapes' contact breaking thresholds, and leaves on the first step
  // beyond it, as a pair tested every step does.
  const btCapsuleShape pill(0.5f, 1.0f);
  const btSphereShape ball(0.5f);
  struct Pull {
    const char* name;
    Shape a;
    float limit;
  };
  const Pull pulls[] = {
      {"capsules", Shape::UprightCapsule,
       static_cast<float>(pill.getContactBreakingThreshold(gContactBreakingThreshold))},
      {"sphere and capsule", Shape::Sphere,
       static_cast<float>(std::min(pill.getContactBreakingThreshold(gContactBreakingThreshold),
                                   ball.getContactBreakingThreshold(gContactBreakingThreshold)))},
  };
  for (const Pull& c : pulls) {
    SCOPED_TRACE(c.name);
    const float start = 0.9f, speed = 0.0009f;
    int expected = 1;
    while (start + speed * static_cast<float>(expected) - 1 <= c.limit) ++expected;
    // Not a step within rounding of the threshold either way.
    ASSERT_GT(start + speed * static_cast<float>(expected) - 1 - c.limit, 1e-4f);
    ASSERT_GT(c.limit - (start + speed * static_cast<float>(expected - 1) - 1), 1e-4f);

    test::TestWorld w;
    std::vector<std::string> log;
    Carrier carrier(w.scene());
    GameObject* a = Rider(w.scene(), "A", carrier.object, {0, 0, 0}, c.a);
    GameObject* b = Rider(w.scene(), "B", carrier.object, {start, 0, 0}, Shape::UprightCapsule);
    Listen(a, log);
    for (int i = 0; i < 60; ++i) carrier.Step();
    ASSERT_EQ(log, std::vector<std::string>{"A enter B"});
    int left = -1;
    for (int k = 1; k <= expected + 5 && left < 0; ++k) {
      b->transform().SetLocalPosition({start + speed * static_cast<float>(k), 0, 0});
      carrier.Step();
      if (log.size() > 1) left = k;
    }
    EXPECT_EQ(left, expected);
    EXPECT_EQ(log.back(), "A exit B");
  }
}

}  // namespace
