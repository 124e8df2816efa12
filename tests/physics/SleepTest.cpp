// A dynamic body sleeps once its kinetic energy over its mass has stayed
// under its threshold for its sleep time; whatever touches, pushes, moves or
// takes away its support wakes it.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "platform/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// Gives the object a collider but no body, so the caller decides whether it stays static or
// becomes dynamic through AddBody.
GameObject* Ball(Scene& s, const char* name, Vec3 pos, float radius) {
  GameObject* o = s.CreateObject(name);
  o->transform().SetPosition(pos);
  o->AddComponent<SphereCollider>()->SetRadius(radius);
  return o;
}

// A crate asleep on a static floor.
struct Rest {
  GameObject* floor;
  GameObject* crate;
  Rigidbody* crateBody;
};

// The floor's top lies at 0.5 and so does the crate's underside (1.0 less half its height), so the
// crate starts in contact instead of falling. Sleep is not checked here; the caller must assert
// it.
Rest CrateAsleepOnFloor(test::TestWorld& w) {
  Rest r{};
  r.floor = Box(w.scene(), "Floor", {0, 0, 0}, {6, 1, 6});
  r.crate = Box(w.scene(), "Crate", {0, 1.0f, 0}, {1, 1, 1});
  r.crateBody = AddBody(r.crate, false);
  w.Seconds(2);
  return r;
}

}  // namespace

TEST(Sleep, ABodySleepsByItsEnergyNotItsSpeeds) {
  // Floating bodies (no gravity, no drag) set going once.
  struct Case {
    const char* name;
    float radius;
    Vec3 velocity, spin;
    // Zero is a real setting, not a default: a threshold of 0 keeps even a still ball awake.
    float threshold, time;  // the body's own; < 0: the defaults
    double after;           // seconds
    bool asleep;
  };
  // Energy per mass decides each row. At 1 rad/s a radius of 2 gives 0.5 * (2/5 * 4) * 1 = 0.8,
  // against 0.002 for the tiny ball; drifting at 0.05 gives 0.5 * 0.0025 = 0.00125. The default
  // threshold must therefore lie between 0.002 and 0.125.
  const Case cases[] = {
      // 0.5 * (2/5 r^2) w^2 = 0.002: a tiny dot spinning at 1 rad/s sleeps.
      {"a tiny ball spinning at 1 rad/s", 0.1f, {0, 0, 0}, {0, 1, 0}, -1, -1, 1.0, true},
      {"a large ball spinning at 1 rad/s", 2.0f, {0, 0, 0}, {0, 1, 0}, -1, -1, 3.0, false},
      {"a ball drifting at 0.05 per second", 0.5f, {0.05f, 0, 0}, {0, 0, 0}, -1, -1, 1.0, true},
      // Slow for a speed rule, but 0.125 of energy per mass: it keeps going.
      {"a ball drifting at 0.5 per second", 0.5f, {0.5f, 0, 0}, {0, 0, 0}, -1, -1, 3.0, false},
      {"... with a threshold of its own above its energy", 0.5f, {0.5f, 0, 0}, {0, 0, 0}, 0.2f, -1, 1.0, true},
      {"a still ball, before its 0.4 s", 0.5f, {0, 0, 0}, {0, 0, 0}, -1, -1, 0.33, false},
      {"a still ball, after them", 0.5f, {0, 0, 0}, {0, 0, 0}, -1, -1, 0.5, true},
      {"a still ball with a sleep time of 1.5 s, at 1 s", 0.5f, {0, 0, 0}, {0, 0, 0}, -1, 1.5f, 1.0, false},
      {"... at 2 s", 0.5f, {0, 0, 0}, {0, 0, 0}, -1, 1.5f, 2.0, true},
      {"a still ball with no threshold", 0.5f, {0, 0, 0}, {0, 0, 0}, 0, -1, 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    GameObject* ball = Ball(w.scene(), "Ball", {0, 10, 0}, c.radius);
    Rigidbody* rb = AddBody(ball, false, 2, false);
    // Drag would drain the spin during the run, and a ball meant to stay awake could drop under
    // the threshold.
    rb->angularDrag = 0;
    if (c.threshold >= 0) rb->sleepThreshold = c.threshold;
    if (c.time >= 0) rb->sleepTime = c.time;
    rb->SetVelocity(c.velocity);
    rb->SetAngularVelocity(c.spin);
    w.Seconds(c.after);
    EXPECT_EQ(rb->IsSleeping(), c.asleep);
    // Sleep must clear the leftover speed exactly, so the ball drifting at 0.05 has to read zero;
    // one still awake must have kept its linear speed.
    if (c.asleep) {
      EXPECT_EQ(rb->velocity(), Vec3(0));
      EXPECT_EQ(rb->angularVelocity(), Vec3(0));
    } else {
      EXPECT_NEAR(glm::length(rb->velocity()), glm::length(c.velocity), 1e-4f);
    }
  }
}

TEST(Sleep, WhatTouchesPushesOrMovesABodyOrItsSupportWakesIt) {
  // After a second: how far the crate is from where it rested, and how far it turned.
  struct Moved {
    // Drop is positive downwards, aside is horizontal distance only, and turn is 1 - |cos(angle /
    // 2)|, so 0.1 means roughly 52 degrees.
    float drop, aside, turn;
  };
  struct Case {
    const char* name;
    std::function<void(test::TestWorld&, Rest&)> act;
    std::function<bool(const Moved&)> holds;
  };
  // Captures the limit by value, since the returned check outlives this call.
  auto fell = [](float by) { return [by](const Moved& m) { return m.drop > by; }; };
  auto slid = [](const Moved& m) { return m.aside > 0.2f; };
  const Case cases[] = {
      {"its floor removed", [](test::TestWorld&, Rest& r) { r.floor->SetActive(false); }, fell(2)},
      {"its floor's collider disabled",
       [](test::TestWorld&, Rest& r) { r.floor->GetComponent<BoxCollider>()->SetEnabled(false); }, fell(2)},
      {"its floor moved down",
       [](test::TestWorld&, Rest& r) {
         // The floor's top goes from 0.5 to -0.5, so the crate lands again after falling 1; hence
         // the limit of 0.8 instead of 2.
         r.floor->transform().SetPosition({0, -1, 0});
       },
       fell(0.8f)},
      {"its floor moved away in one step",
       [](test::TestWorld&, Rest& r) {
         r.floor->transform().SetPosition({20, 0, 0});
       },
       fell(2)},
      {"a ball dropped on its edge",
       [](test::TestWorld& w, Rest&) {
         // At 0.45 from the centre the ball lands just inside the crate's edge at 0.5, so the blow
         // tips it as well as pressing it down.
         AddBody(Ball(w.scene(), "Ball", {0.45f, 3, 0}, 0.3f), false, 5);
       },
       [](const Moved& m) { return m.aside > 1e-3f || m.turn > 1e-3f; }},  // a sleeping crate would not move at all
      {"pushed",
       [](test::TestWorld&, Rest& r) {
         r.crateBody->AddForce({0, 0, 5}, ForceMode::VelocityChange);
       },
       slid},
      {"turned",
       [](test::TestWorld&, Rest& r) {
         r.crateBody->AddTorque({0, 20, 0}, ForceMode::Impulse);
       },
       [](const Moved& m) { return m.turn > 0.1f; }},
      {"given a velocity",
       [](test::TestWorld&, Rest& r) {
         r.crateBody->SetVelocity({0, 0, 3});
       },
       slid},
      {"moved by the game",
       [](test::TestWorld&, Rest& r) {
         // The floor ends at x = 3 and the crate now spans 4.5 to 5.5, so nothing is under it.
         r.crate->transform().SetPosition({5, 1, 0});
       },
       fell(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    Rest r = CrateAsleepOnFloor(w);
    // Without this, a crate that never slept would count as woken below.
    ASSERT_TRUE(r.crateBody->IsSleeping());
    const Vec3 rest = r.crate->transform().position();
    c.act(w, r);
    bool woke = false;
    // Looks after every frame, because the crate may wake, settle and be asleep again by the end.
    for (int f = 0; f < 30; ++f) {
      w.Frames(1);
      woke = woke || !r.crateBody->IsSleeping();
    }
    EXPECT_TRUE(woke);
    const Vec3 now = r.crate->transform().position();
    // The absolute value is needed because a quaternion and its negative are the same rotation.
    const Moved m{rest.y - now.y, glm::length(Vec3(now.x - rest.x, 0, now.z - rest.z)),
                  1 - std::abs(r.crate->transform().rotation().w)};
    EXPECT_TRUE(c.holds(m)) << "dropped " << m.drop << ", aside " << m.aside << ", turned " << m.turn;
  }
}
