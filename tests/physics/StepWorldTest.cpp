// The world's per-body passes against Bullet's own: two Bullet worlds built
// alike, one Bullet's and one the physics world's (StepWorld), must move,
// damp, wake and lay to rest every body the same, to the bit, step for step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/JointSolver.h"
#include "platform/physics/StepWorld.h"

using sd::physics_detail::IslandSolve;
using sd::physics_detail::StepWorld;

namespace {

bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

bool Same(const btTransform& a, const btTransform& b) {
  for (int r = 0; r < 3; ++r)
    if (!Same(a.getBasis()[r], b.getBasis()[r])) return false;
  return Same(a.getOrigin(), b.getOrigin());
}

// The world's island solve, writing down what each island hands the solver:
// its id, its bodies and the bodies of its manifolds, in order.
struct Recorder : IslandSolve {
  std::vector<int> log;
  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override {
    log.push_back(islandId);
    log.push_back(numBodies);
    for (int i = 0; i < numBodies; ++i) log.push_back(bodies[i]->getUserIndex());
    log.push_back(numManifolds);
    for (int i = 0; i < numManifolds; ++i) {
      log.push_back(manifolds[i]->getBody0()->getUserIndex());
      log.push_back(manifolds[i]->getBody1()->getUserIndex());
    }
    IslandSolve::processIsland(bodies, numBodies, manifolds, numManifolds, islandId);
  }
};

// Bullet's world or the world's, solving through the recorder.
template <class Base>
struct Solving : Base {
  using Base::Base;
  Recorder islands;
  void solveConstraints(btContactSolverInfo& info) override {
    islands.Solve(*this, this->m_constraints, this->m_sortedConstraints, *this->m_constraintSolver,
                  *this->m_islandManager, info);
  }
};

// A pile of boxes and balls of many dampings dropped onto a floor and onto
// each other, a few spun; a pair tied by a hinge; a kinematic paddle that
// sweeps through the pile late on and wakes what sleeps; a fast ball with a
// continuous-collision threshold; and a few bodies that float still from the
// start and so go to sleep at once.
struct Rig {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  Recorder* islands = nullptr;
  btBoxShape box{btVector3(0.25f, 0.25f, 0.25f)};
  btSphereShape ball{0.2f};
  btBoxShape floorShape{btVector3(10, 0.5f, 10)};
  btBoxShape paddleShape{btVector3(0.2f, 1, 3)};
  std::unique_ptr<btCollisionObject> floor;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::unique_ptr<btHingeConstraint> hinge;
  btRigidBody* paddle = nullptr;

  btRigidBody* Body(btCollisionShape& shape, btVector3 at, float mass, float linDamp, float angDamp,
                    btQuaternion turn = btQuaternion::getIdentity()) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform = btTransform(turn, at);
    info.m_linearDamping = linDamp;
    info.m_angularDamping = angDamp;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    b->setUserIndex(int(bodies.size()) - 1);
    world->addRigidBody(b);
    return b;
  }

  explicit Rig(bool own) {
    if (own) {
      auto w = std::make_unique<Solving<StepWorld>>(&dispatcher, &broadphase, &solver, &config);
      islands = &w->islands;
      world = std::move(w);
    } else {
      auto w = std::make_unique<Solving<btDiscreteDynamicsWorld>>(&dispatcher, &broadphase, &solver, &config);
      islands = &w->islands;
      world = std::move(w);
    }
    world->setGravity(btVector3(0, -9.81f, 0));
    floor = std::make_unique<btCollisionObject>();
    floor->setCollisionShape(&floorShape);
    floor->setUserIndex(1000);
    floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world->addCollisionObject(floor.get());
    // Twelve dampings, more than the world keeps powers for at once.
    for (int i = 0; i < 24; ++i) {
      const float damp = float(i % 12) * 0.07f;
      const btVector3 at(float(i % 4) * 0.45f - 0.7f, 0.4f + float(i / 4) * 0.55f, float(i % 3) * 0.3f - 0.3f);
      btCollisionShape& shape = i % 2 ? static_cast<btCollisionShape&>(ball) : box;
      btRigidBody* b = Body(shape, at, 0.5f + float(i % 5) * 0.3f, damp, 0.9f - damp,
                            btQuaternion(btVector3(1, float(i), 2).normalized(), 0.1f * float(i)));
      if (i % 5 == 0) b->setAngularVelocity(btVector3(3, float(i) * 0.2f, -1));
    }
    btRigidBody* a = Body(box, btVector3(3, 2, 0), 1, 0.1f, 0.1f);
    btRigidBody* c = Body(box, btVector3(3.6f, 2, 0), 1, 0.1f, 0.1f);
    c->setAngularVelocity(btVector3(0, 0, 5));
    hinge = std::make_unique<btHingeConstraint>(*a, *c, btVector3(0.3f, 0, 0), btVector3(-0.3f, 0, 0),
                                                btVector3(0, 0, 1), btVector3(0, 0, 1));
    world->addConstraint(hinge.get(), true);
    // Still in the air with no gravity: asleep after Bullet's two seconds,
    // until the paddle comes through.
    for (int i = 0; i < 3; ++i) {
      btRigidBody* f = Body(box, btVector3(-3, 1.5f + float(i) * 0.6f, 1.5f), 1, 0, 0);
      f->setGravity(btVector3(0, 0, 0));
      f->setFlags(f->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    btRigidBody* fast = Body(ball, btVector3(-1, 4, -3), 0.3f, 0.05f, 0.05f);
    fast->setLinearVelocity(btVector3(0, -30, 2));
    fast->setCcdMotionThreshold(0.1f);
    fast->setCcdSweptSphereRadius(0.15f);
    paddle = Body(paddleShape, btVector3(-6, 1, 0), 0, 0, 0);
    paddle->setCollisionFlags(paddle->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    paddle->setActivationState(DISABLE_DEACTIVATION);
  }

  void Step(int n) {
    islands->log.clear();
    // From step 250 the paddle sweeps across, through the floating boxes and the pile.
    if (n >= 250) {
      btTransform p = paddle->getWorldTransform();
      p.setOrigin(p.getOrigin() + btVector3(0.04f, 0, 0));
      paddle->setWorldTransform(p);
    }
    world->stepSimulation(1.f / 60, 0, 1.f / 60);
  }
};

}  // namespace

TEST(StepWorld, MovesWakesAndLaysToRestEveryBodyAsBulletsWorld) {
  Rig bullet(false), own(true);
  int sleeping = 0, woken = 0;
  std::vector<int> was(bullet.bodies.size(), ACTIVE_TAG);
  for (int n = 0; n < 600; ++n) {
    bullet.Step(n);
    own.Step(n);
    ASSERT_EQ(bullet.islands->log, own.islands->log) << "step " << n;
    for (size_t i = 0; i < bullet.bodies.size(); ++i) {
      const btRigidBody& a = *bullet.bodies[i];
      const btRigidBody& b = *own.bodies[i];
      const std::string at = "body " + std::to_string(i) + ", step " + std::to_string(n);
      ASSERT_TRUE(Same(a.getWorldTransform(), b.getWorldTransform())) << at;
      ASSERT_TRUE(Same(a.getLinearVelocity(), b.getLinearVelocity())) << at;
      ASSERT_TRUE(Same(a.getAngularVelocity(), b.getAngularVelocity())) << at;
      ASSERT_EQ(a.getActivationState(), b.getActivationState()) << at;
      ASSERT_EQ(a.getDeactivationTime(), b.getDeactivationTime()) << at;
      ASSERT_EQ(a.getIslandTag(), b.getIslandTag()) << at;
      ASSERT_EQ(a.getHitFraction(), b.getHitFraction()) << at;
      // (A sleeping body's prediction is read only once it moves again.)
      if (a.isActive()) {
        ASSERT_TRUE(Same(a.getInterpolationWorldTransform(), b.getInterpolationWorldTransform())) << at;
      }
      if (a.getActivationState() == ISLAND_SLEEPING) ++sleeping;
      if (was[i] == ISLAND_SLEEPING && a.getActivationState() != ISLAND_SLEEPING) ++woken;
      was[i] = a.getActivationState();
    }
  }
  // The rig did what it is for: bodies slept and woke, the fast ball landed,
  // and the powers were found again when more dampings came than are kept.
  EXPECT_GT(sleeping, 100);
  EXPECT_GT(woken, 0);
  EXPECT_LT(bullet.bodies[bullet.bodies.size() - 2]->getWorldTransform().getOrigin().y(), 1);
  auto& steps = static_cast<StepWorld&>(*own.world);
  EXPECT_GT(steps.powersWorkedOut(), 24);
  // Most steps kept the last step's sorts.
  EXPECT_LT(steps.islandPass().bodySorts(), 300);
  EXPECT_LT(steps.islandPass().manifoldSorts(), 500);
  EXPECT_GT(steps.islandPass().manifoldSorts(), 10);
}

// A kinematic body's speeds from its moves, against Bullet's own: slides
// (the turn kept from the step before), turns, a half turn and more, a
// stand, and a new step length, every number to the bit (all four lanes).
TEST(StepWorld, SavesKinematicSpeedsAsBullet) {
  btBoxShape shape(btVector3(1, 1, 1));
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &shape);
  info.m_startWorldTransform = btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f), btVector3(1, 2, 3));
  btRigidBody bullet(info), own(info);
  sd::physics_detail::KinematicTurn turn;
  auto bits = [](const btVector3& a, const btVector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  btTransform pose = info.m_startWorldTransform;
  float turned = 0;
  for (int n = 0; n < 60; ++n) {
    const float step = n < 40 ? 1.f / 60 : 1.f / 120;
    if (n % 10 < 5)
      pose.setOrigin(pose.getOrigin() + btVector3(0.1f, 0, -0.05f * float(n)));  // slides
    else if (n % 10 < 8)
      pose.setRotation(pose.getRotation() * btQuaternion(btVector3(1, 1, 0).normalized(), 0.2f));
    else if (n % 10 == 8)
      pose.setRotation(pose.getRotation() * btQuaternion(btVector3(0, 0, 1), 3.5f));
    // (n % 10 == 9: stands.)
    bullet.setWorldTransform(pose);
    own.setWorldTransform(pose);
    bullet.saveKinematicState(step);
    sd::physics_detail::SaveKinematicState(own, turn, step);
    const std::string at = "step " + std::to_string(n);
    ASSERT_TRUE(bits(bullet.getLinearVelocity(), own.getLinearVelocity())) << at;
    ASSERT_TRUE(bits(bullet.getAngularVelocity(), own.getAngularVelocity())) << at;
    ASSERT_TRUE(bits(bullet.getInterpolationLinearVelocity(), own.getInterpolationLinearVelocity())) << at;
    ASSERT_TRUE(bits(bullet.getInterpolationAngularVelocity(), own.getInterpolationAngularVelocity())) << at;
    ASSERT_TRUE(Same(bullet.getInterpolationWorldTransform(), own.getInterpolationWorldTransform())) << at;
    turned = std::max(turned, float(own.getAngularVelocity().length()));
  }
  EXPECT_GT(turned, 1);  // the turns were seen
}
