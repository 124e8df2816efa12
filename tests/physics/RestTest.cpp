// Kinematic bodies that stand still rest, and what rests on them may sleep;
// whatever moves, rebuilds or removes such a body wakes what it held up.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PhysicsTestKit.h"
#include "platform/reflect/LoadContext.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

namespace {

// A crate resting on a kinematic platform that has stood still long enough
// for the crate to fall asleep.
struct Stand {
  GameObject* platform;
  GameObject* deck;  // the platform's collider, on a child
  Rigidbody* platformBody;
  GameObject* crate;
  Rigidbody* crateBody;
};

Stand SleepOnPlatform(test::TestWorld& w) {
  Stand s{};
  s.platform = w.scene().CreateObject("Platform");
  s.deck = Box(w.scene(), "Deck", {0, 0, 0}, {4, 1, 4}, false, s.platform);
  s.platformBody = AddBody(s.platform, true);
  s.crate = Box(w.scene(), "Crate", {0, 1.0f, 0}, {1, 1, 1});
  s.crateBody = AddBody(s.crate, false);
  w.Seconds(4);
  return s;
}

}  // namespace

TEST(KinematicRest, ABodyOnAStillKinematicBodySleeps) {
  test::TestWorld w;
  Stand s = SleepOnPlatform(w);
  EXPECT_TRUE(s.crateBody->IsSleeping());
  EXPECT_NEAR(s.crate->transform().position().y, 1.0f, 0.05f);
  EXPECT_FALSE(s.platformBody->IsSleeping());  // kinematic bodies never report sleep
}

TEST(KinematicRest, AMovingKinematicBodyKeepsWhatItCarriesAwake) {
  test::TestWorld w2;
  GameObject* lift = Box(w2.scene(), "Lift", {0, 0, 0}, {4, 1, 4});
  Rigidbody* liftBody = AddBody(lift, true);
  GameObject* crate = Box(w2.scene(), "Crate", {0, 1.0f, 0}, {1, 1, 1});
  Rigidbody* crateBody = AddBody(crate, false);
  for (int i = 1; i <= 120; ++i) {
    liftBody->MovePosition({0, i * 0.002f, 0});
    w2.engine().Frame();
  }
  EXPECT_FALSE(crateBody->IsSleeping());
  EXPECT_GT(crate->transform().position().y, 1.15f);
}

TEST(KinematicRest, WhatMovesOrTakesAwayTheBodyWakesWhatItHeld) {
  struct Case {
    const char* name;
    std::function<void(Stand&)> act;
    bool falls;  // the crate ends well below where it rested
  };
  const Case cases[] = {
      {"moved up by the game",
       [](Stand& s) {
         s.platform->transform().SetPosition({0, 0.3f, 0});
       },
       false},
      // Clear of the crate in one step: no pair is left to wake it through.
      {"moved away in one step",
       [](Stand& s) {
         s.platform->transform().SetPosition({20, 0, 0});
       },
       true},
      {"kinematic move away",
       [](Stand& s) {
         s.platformBody->MovePosition({20, 0, 0});
       },
       true},
      {"deactivated", [](Stand& s) { s.platform->SetActive(false); }, true},
      {"turned dynamic", [](Stand& s) { s.platformBody->isKinematic = false; }, true},
      {"turned dynamic by a template field", [](Stand& s) { LoadField(*s.platformBody, "isKinematic", false); }, true},
      {"its collider moved within it",
       [](Stand& s) {
         s.deck->transform().SetLocalPosition({20, 0, 0});
       },
       true},
      {"its collider rebuilt elsewhere",
       [](Stand& s) {
         s.deck->GetComponent<BoxCollider>()->SetCenter({20, 0, 0});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestWorld w;
    Stand s = SleepOnPlatform(w);
    ASSERT_TRUE(s.crateBody->IsSleeping());
    const float restY = s.crate->transform().position().y;
    c.act(s);
    w.Frames(1);
    EXPECT_FALSE(s.crateBody->IsSleeping());
    w.Seconds(1);
    if (c.falls)
      EXPECT_LT(s.crate->transform().position().y, restY - 2);
    else
      EXPECT_GT(s.crate->transform().position().y, restY + 0.2f);
  }
}

// A speed given straight to a resting platform wakes it and what it holds,
// though it stands where it stood; left alone again, both go back to sleep.
TEST(KinematicRest, ASpeedGivenToARestingBodyWakesWhatItHeld) {
  for (const bool spin : {false, true}) {
    SCOPED_TRACE(spin ? "angular" : "linear");
    test::TestWorld w;
    Stand s = SleepOnPlatform(w);
    ASSERT_TRUE(s.crateBody->IsSleeping());
    if (spin)
      s.platformBody->SetAngularVelocity({0, 1, 0});
    else
      s.platformBody->SetVelocity({0, 1, 0});
    w.Frames(1);
    EXPECT_FALSE(s.crateBody->IsSleeping());
    w.Seconds(4);
    EXPECT_TRUE(s.crateBody->IsSleeping());
  }
}

TEST(KinematicRest, ATriggerMovedOntoAStillKinematicBodyEnters) {
  test::TestWorld w;
  std::vector<std::string> log;
  GameObject* block = Box(w.scene(), "Block", {0, 0, 0}, {1, 1, 1});
  AddBody(block, true);
  GameObject* zone = Box(w.scene(), "Zone", {10, 0, 0}, {2, 2, 2}, true);  // static trigger
  Listen(zone, log);
  w.Seconds(1);
  EXPECT_TRUE(log.empty());
  zone->transform().SetPosition({0.5f, 0, 0});
  w.Frames(2);
  EXPECT_EQ(Count(log, "Zone enter Block"), 1);
  zone->transform().SetPosition({10, 0, 0});
  w.Frames(2);
  EXPECT_EQ(Count(log, "Zone exit Block"), 1);
}
