// Bullet's per-body and island passes of a step: a pile of 240 boxes and
// balls in a dozen dampings on a floor, kept stirred by a kinematic paddle
// that sweeps to and fro through it, and 20 kinematic platforms that slide
// (their speeds are Bullet's own pass on both).
// Arg 0: Bullet's own world; arg 1: the physics world's (StepWorld with its
// island manager and island solve). Both move every body the same.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/JointSolver.h"
#include "platform/physics/StepWorld.h"

using sd::physics_detail::IslandSolve;
using sd::physics_detail::StepWorld;

namespace {

// Overriding the virtual solveConstraints puts IslandSolve in place of Bullet's own island solve.
// The hand-over sits in a subclass because the constraint lists, solver and island manager it
// passes are protected members of Bullet's world.
struct OwnWorld : StepWorld {
  using StepWorld::StepWorld;
  IslandSolve islands;
  void solveConstraints(btContactSolverInfo& info) override {
    islands.Solve(*this, m_constraints, m_sortedConstraints, *m_constraintSolver, *m_islandManager, info);
  }
};

struct Pile {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btBoxShape box{btVector3(0.25f, 0.25f, 0.25f)};
  btSphereShape ball{0.2f};
  btBoxShape floorShape{btVector3(20, 0.5f, 20)};
  btBoxShape paddleShape{btVector3(0.2f, 1, 4)};
  btBoxShape platformShape{btVector3(1, 0.1f, 1)};
  btCollisionObject floor;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<btRigidBody*> platforms;
  btRigidBody* paddle = nullptr;
  bool own;
  int n = 0;

  // Zero mass makes a kinematic body: its inertia stays zero and the caller moves it by setting
  // its world transform. The bodies list owns the result, and the world gets a raw pointer.
  btRigidBody* Body(btCollisionShape& shape, btVector3 at, float mass, float damp) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), at);
    info.m_linearDamping = damp;
    info.m_angularDamping = damp;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    if (mass == 0) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // The solver never pushes a kinematic body, so it must not be put to sleep while Step still
      // moves it.
      b->setActivationState(DISABLE_DEACTIVATION);
    }
    world->addRigidBody(b);
    return b;
  }

  explicit Pile(bool ownWorld) : own(ownWorld) {
    if (own)
      world = std::make_unique<OwnWorld>(&dispatcher, &broadphase, &solver, &config);
    else
      world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
    world->setGravity(btVector3(0, -9.81f, 0));
    floor.setCollisionShape(&floorShape);
    // The half height of 0.5 puts the floor's top at y = 0, just under the lowest boxes, whose
    // undersides start at 0.05.
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world->addCollisionObject(&floor);
    for (int i = 0; i < 240; ++i) {
      // Layers of 6 x 6, 0.55 apart, so boxes 0.5 wide start without touching. Body 100 has column
      // 4, layer 2 and row 4, which gives (0.7, 1.4, 0.7).
      const btVector3 at(float(i % 6) * 0.55f - 1.5f, 0.3f + float(i / 36) * 0.55f, float((i / 6) % 6) * 0.55f - 1.5f);
      // Even bodies are boxes and odd ones balls, so boxes take dampings 0, 0.1 to 0.5 and balls
      // 0.05 to 0.55. The cast gives both branches one common type.
      Body(i % 2 ? static_cast<btCollisionShape&>(ball) : box, at, 1, float(i % 12) * 0.05f);
    }
    paddle = Body(paddleShape, btVector3(-4, 1, 0), 0, 0);
    for (int i = 0; i < 20; ++i) platforms.push_back(Body(platformShape, btVector3(float(i) * 2.5f - 25, 3, 8), 0, 0));
    // Two simulated seconds run here, outside the timed loop, so the pile has dropped and been
    // stirred before measuring starts.
    for (int i = 0; i < 120; ++i) Step();
  }

  void Step() {
    ++n;
    btTransform p = paddle->getWorldTransform();
    // The position comes from the step count alone, so the sweep can't drift and is the same in
    // both worlds. One full sweep takes about 314 steps.
    p.setOrigin(btVector3(4 * std::sin(float(n) * 0.02f), 1, 0));
    paddle->setWorldTransform(p);
    for (btRigidBody* plat : platforms) {
      btTransform q = plat->getWorldTransform();
      // The small moves add up to a slide of about 0.2 either way.
      q.setOrigin(q.getOrigin() + btVector3(0, 0, 0.01f * std::cos(float(n) * 0.05f)));
      plat->setWorldTransform(q);
    }
    // With zero substeps allowed, Bullet takes exactly one step of the given time and carries no
    // remainder over to the next call.
    world->stepSimulation(1.f / 60, 0, 1.f / 60);
  }
};

void BM_PileStepBodyPasses(benchmark::State& state) {
  Pile pile(state.range(0) != 0);
  for (auto _ : state) pile.Step();
}
BENCHMARK(BM_PileStepBodyPasses)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
