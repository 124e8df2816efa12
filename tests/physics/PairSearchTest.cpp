// The broadphase's two ways of finding pairs (each moved object on its own,
// or the moving set in one pass once much of it moves) find the same pairs:
// a crowd of moving triggers keeps the one-pass search on while single
// colliders move, join and come back from rest.
#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "support/TestWorld.h"

using namespace sd;
using namespace sd::physicstest;

TEST(PairSearch, PairsOfMovedJoinedAndWokenCollidersAreFoundWhileMuchMoves) {
  for (bool crowdMoves : {false, true}) {
    SCOPED_TRACE(crowdMoves ? "one pass" : "each on its own");
    test::TestWorld w;
    std::vector<std::string> log;
    PhysicsWorld& world = *PhysicsWorld::Current();
    // Sixty kinematic triggers far away, turning as one when the crowd moves.
    GameObject* crowd = w.scene().CreateObject("Crowd");
    for (int i = 0; i < 60; ++i) {
      GameObject* p = Box(w.scene(), "P", {static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3},
                          {1, 1, 1}, true, crowd);
      AddBody(p, true);
    }
    crowd->transform().SetPosition({500, 0, 0});
    Box(w.scene(), "Gate", {0, 0, 0}, {2, 2, 2}, true);
    GameObject* mover = Box(w.scene(), "Mover", {0, 0, 20}, {1, 1, 1}, true);
    AddBody(mover, true);
    Listen(mover, log);
    float angle = 0;
    auto step = [&](int n) {
      for (int k = 0; k < n; ++k) {
        if (crowdMoves) crowd->transform().SetRotation(glm::angleAxis(angle += 0.3f, Vec3(0, 1, 0)));
        world.Step(0.02f);
      }
    };
    step(10);
    // A resting collider, still for many steps, moved into the gate.
    mover->transform().SetPosition({0, 0, 0.5f});
    step(3);
    EXPECT_EQ(log, std::vector<std::string>{"Mover enter Gate"});
    // A collider made where the gate is.
    GameObject* late = Box(w.scene(), "Late", {0, 0, -0.5f}, {1, 1, 1}, true);
    AddBody(late, true);
    Listen(late, log);
    step(1);
    EXPECT_EQ(Count(log, "Late enter Gate"), 1);
    EXPECT_EQ(Count(log, "Late enter Mover"), 1);
    // A step in which nothing of the two moves keeps their pairs.
    step(2);
    mover->transform().SetPosition({0, 0, 20});
    step(2);
    EXPECT_EQ(Count(log, "Mover exit Gate"), 1);
    EXPECT_EQ(Count(log, "Mover exit Late"), 1);
    EXPECT_EQ(Count(log, "Late exit Gate"), 0);
    EXPECT_EQ(world.pairCount(), 1u);
  }
}
