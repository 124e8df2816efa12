// The spring joint's own Bullet constraint against Bullet's 6-DOF spring set
// up as the world used to set it up (six free axes, springs on the three
// linear ones at equilibrium 0): two worlds built alike, one on each, must
// move their bodies the same, step for step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/JointSolver.h"
#include "platform/physics/LinearSpring.h"
#include "platform/physics/PhysicsInternal.h"

using sd::physics_detail::IslandSolve;
using sd::physics_detail::JointSolver;
using sd::physics_detail::LinearSpring;

namespace {

bool Same(const btVector3& a, const btVector3& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }

enum class Kind { kSixDof, kLinear };
enum class Solver { kBullet, kWorld };  // Bullet's own, or the world's (JointSolver, IslandSolve)

// A small Bullet world: a kinematic rim of four points, two rings of four
// light dots below it tied by springs (down and diagonal, as the hoop's net),
// a dot spun and tied off its centre, and a dot tied to a point in the world.
struct Rig {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  // Bullet's world, or one that solves its islands as the physics world does.
  struct IslandWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    bool own = false;
    IslandSolve islands;
    void solveConstraints(btContactSolverInfo& info) override {
      if (!own) return btDiscreteDynamicsWorld::solveConstraints(info);
      islands.Solve(*this, m_constraints, m_sortedConstraints, *m_constraintSolver, *m_islandManager, info);
    }
  };
  IslandWorld world;
  btSphereShape sphere{0.05f};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  Kind kind;

  btRigidBody* Body(btVector3 at, float mass, btQuaternion turn = btQuaternion::getIdentity()) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) sphere.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &sphere, inertia);
    info.m_startWorldTransform = btTransform(turn, at);
    info.m_linearDamping = 0.86f;
    info.m_angularDamping = 0.63f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    if (mass == 0) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setActivationState(DISABLE_DEACTIVATION);
    }
    world.addRigidBody(b);
    return b;
  }

  // As the world makes a spring joint: anchors given in each body's space.
  void Spring(btRigidBody& a, btRigidBody* b, btVector3 anchorA, btVector3 anchorB, float k, float c) {
    btTransform frameA = btTransform::getIdentity();
    frameA.setOrigin(anchorA);
    btTransform frameB = btTransform::getIdentity();
    frameB.setOrigin(anchorB);
    btRigidBody* other = b;
    if (b) {
      frameB.setBasis(b->getWorldTransform().getBasis().transpose() * a.getWorldTransform().getBasis());
    } else {
      frameB.setBasis(a.getWorldTransform().getBasis());
      other = &btTypedConstraint::getFixedBody();
    }
    if (kind == Kind::kSixDof) {
      auto c6 = std::make_unique<btGeneric6DofSpring2Constraint>(a, *other, frameA, frameB);
      for (int axis = 0; axis < 6; ++axis) c6->setLimit(axis, 1, -1);
      for (int axis = 0; axis < 3; ++axis) {
        c6->enableSpring(axis, true);
        c6->setStiffness(axis, k);
        c6->setDamping(axis, c);
        c6->setEquilibriumPoint(axis, 0);
      }
      joints.push_back(std::move(c6));
    } else {
      auto s = std::make_unique<LinearSpring>(a, *other, frameA, frameB);
      s->SetSpring(k, c);
      joints.push_back(std::move(s));
    }
    world.addConstraint(joints.back().get(), true);
  }

  Rig(Kind k, float stiffness, float damping, Solver s = Solver::kBullet)
      : solver(s == Solver::kWorld ? std::make_unique<JointSolver>()
                                   : std::make_unique<btSequentialImpulseConstraintSolver>()),
        world(&dispatcher, &broadphase, solver.get(), &config),
        kind(k) {
    world.own = s == Solver::kWorld;
    world.setGravity(btVector3(0, -9.81f, 0));
    std::vector<btRigidBody*> rim, mid, low;
    for (int i = 0; i < 4; ++i) {
      const float a = float(i) * 1.5707963f;
      rim.push_back(Body(btVector3(0.6f * std::cos(a), 0, 0.6f * std::sin(a)), 0));
      mid.push_back(Body(btVector3(0.35f * std::cos(a + 0.4f), -0.5f, 0.35f * std::sin(a + 0.4f)), 0.05f));
      low.push_back(Body(btVector3(0.15f * std::cos(a + 0.8f), -1.0f, 0.15f * std::sin(a + 0.8f)), 0.05f));
    }
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      Spring(*rim[i], mid[j], btVector3(0, 0, 0), btVector3(0, 0, 0), stiffness, damping);
      Spring(*rim[i], mid[i], btVector3(0, 0, 0), btVector3(0, 0, 0), stiffness, damping);
      Spring(*mid[i], low[j], btVector3(0, 0, 0), btVector3(0, 0, 0), stiffness, damping);
      Spring(*mid[i], low[i], btVector3(0, 0, 0), btVector3(0, 0, 0), stiffness, damping);
    }
    // Off-centre anchors on turned, spinning bodies: the rows then reach the rotations.
    btRigidBody* spun = Body(btVector3(2, -0.3f, 0), 0.4f, btQuaternion(btVector3(1, 2, 3).normalized(), 0.7f));
    spun->setAngularVelocity(btVector3(3, -1, 2));
    btRigidBody* heavy = Body(btVector3(2.5f, 0.4f, 0.3f), 2.0f, btQuaternion(btVector3(0, 1, 0), 1.1f));
    Spring(*spun, heavy, btVector3(0.1f, 0.05f, -0.2f), btVector3(-0.3f, 0, 0.1f), stiffness * 3, damping * 4);
    // Held to the world.
    btRigidBody* loose = Body(btVector3(-2, 0, 0), 0.2f);
    loose->setLinearVelocity(btVector3(0, 2, 1));
    Spring(*loose, nullptr, btVector3(0, 0.02f, 0), btVector3(-2, 0.5f, 0), stiffness, damping);
  }

  // Contacts beside the springs: a ball dropped onto the lowest ring, which
  // falls on to a floor, and a pair held together by a fixed joint that
  // lands next to it.
  btBoxShape floorShape{btVector3(5, 0.5f, 5)};
  std::unique_ptr<btCollisionObject> floor;
  void AddContacts() {
    floor = std::make_unique<btCollisionObject>();
    floor->setCollisionShape(&floorShape);
    floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -2.5f, 0)));
    world.addCollisionObject(floor.get());
    const btVector3 low0 = bodies[2]->getWorldTransform().getOrigin();
    Body(low0 + btVector3(0.02f, 1.5f, 0.01f), 0.3f);
    btRigidBody* left = Body(btVector3(1, -1, 1), 0.5f, btQuaternion(btVector3(0, 0, 1), 0.3f));
    btRigidBody* right = Body(btVector3(1.12f, -0.95f, 1), 0.5f);
    right->setAngularVelocity(btVector3(0, 4, 0));
    joints.push_back(
        std::make_unique<btFixedConstraint>(*left, *right, btTransform::getIdentity(),
                                            btTransform(btQuaternion::getIdentity(), btVector3(-0.12f, -0.05f, 0))));
    world.addConstraint(joints.back().get(), true);
    // Two springs that give way under load, one soon and one never: a
    // spring's rows are held to its breaking impulse, and a broken one
    // drops out of the set-up.
    joints[2]->setBreakingImpulseThreshold(0.004f);
    joints[5]->setBreakingImpulseThreshold(0.5f);
    // A body that turns about some axes only (a frozen rotation): the
    // spring's angular rows are scaled by its angular factor.
    bodies[12]->setAngularFactor(btVector3(1, 0.5f, 0));
  }

  // The rim sways, as a hoop moved by the game would.
  void Step(int n) {
    const float t = float(n) * 0.02f;
    for (int i = 0; i < 4; ++i) {
      btRigidBody& r = *bodies[size_t(i) * 3];
      btTransform p = r.getWorldTransform();
      p.setOrigin(p.getOrigin() + btVector3(0.01f * std::sin(t * 3), 0, 0.01f * std::cos(t * 2)));
      r.setWorldTransform(p);
    }
    world.stepSimulation(0.02f, 0, 0.02f);
  }
};

// Every body of the two rigs where the other's is, turned and moving alike,
// to the bit.
::testing::AssertionResult SameBodies(const Rig& x, const Rig& y) {
  for (size_t i = 0; i < x.bodies.size(); ++i) {
    const btRigidBody &a = *x.bodies[i], &b = *y.bodies[i];
    if (!Same(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()) ||
        !(a.getWorldTransform().getRotation() == b.getWorldTransform().getRotation()) ||
        !Same(a.getLinearVelocity(), b.getLinearVelocity()) || !Same(a.getAngularVelocity(), b.getAngularVelocity()))
      return ::testing::AssertionFailure() << "body " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(LinearSpring, MovesBodiesAsBulletsSixDofSpringDid) {
  // Stiff enough that the stiffness limit of light pairs takes over, soft
  // enough for the heavy pair to keep its own; damping beyond its limit too.
  struct Case {
    float stiffness, damping;
  };
  for (Case c : {Case{10, 0.2f}, Case{0.5f, 0.01f}, Case{400, 30}}) {
    Rig six(Kind::kSixDof, c.stiffness, c.damping);
    Rig lin(Kind::kLinear, c.stiffness, c.damping);
    float moved = 0;
    for (int n = 0; n < 300; ++n) {
      six.Step(n);
      lin.Step(n);
      ASSERT_TRUE(SameBodies(six, lin)) << "k " << c.stiffness << ", step " << n;
      moved = std::max(moved, float(lin.bodies[1]->getLinearVelocity().length()));
    }
    EXPECT_GT(moved, 0.1f) << "k " << c.stiffness;  // the springs did work
  }
}

// The world's solver does the rows of groups of joints alone in a pass of
// its own: it must move every body exactly as Bullet's solver does, while
// the springs work alone and while contacts and a fixed joint share the step.
TEST(LinearSpring, WorldSolverMovesBodiesAsBulletsSolver) {
  // Islands are handed to the solver in batches of at least `batch` joints
  // and contacts (Bullet's default: 128, all of this rig at once), or each
  // on its own (1).
  struct Case {
    float stiffness, damping;
    bool contacts;
    int batch;
    float solverDamping = 1;  // the solver's own damping of every row's speed
  };
  for (Case c : {Case{10, 0.2f, false, 128}, Case{400, 30, false, 128}, Case{10, 0.2f, true, 128},
                 Case{10, 0.2f, true, 4}, Case{10, 0.2f, true, 1}, Case{10, 0.2f, true, 128, 0.8f}}) {
    Rig bullet(Kind::kLinear, c.stiffness, c.damping, Solver::kBullet);
    Rig own(Kind::kLinear, c.stiffness, c.damping, Solver::kWorld);
    bullet.world.getSolverInfo().m_minimumSolverBatchSize = c.batch;
    own.world.getSolverInfo().m_minimumSolverBatchSize = c.batch;
    bullet.world.getSolverInfo().m_damping = c.solverDamping;
    own.world.getSolverInfo().m_damping = c.solverDamping;
    if (c.contacts) {
      bullet.AddContacts();
      own.AddContacts();
    }
    int touching = 0;
    for (int n = 0; n < 300; ++n) {
      bullet.Step(n);
      own.Step(n);
      ASSERT_TRUE(SameBodies(bullet, own)) << "k " << c.stiffness << ", step " << n;
      for (int m = 0; m < own.dispatcher.getNumManifolds(); ++m)
        if (own.dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0) ++touching;
    }
    const auto& solver = static_cast<const JointSolver&>(*own.solver);
    EXPECT_GT(solver.ownPasses(), 0) << "k " << c.stiffness;  // the world's own passes ran
    // The constraints were sorted again only when their islands changed
    // (the ball and the broken spring change them).
    EXPECT_LT(own.world.islands.sorts(), 100) << "k " << c.stiffness;
    if (c.contacts) {
      EXPECT_GT(own.world.islands.sorts(), 1);
      EXPECT_GT(touching, 100);  // and contacts had their steps
      EXPECT_FALSE(own.joints[2]->isEnabled());
      EXPECT_TRUE(own.joints[5]->isEnabled());
    }
  }
}

TEST(LinearSpring, StiffnessAndDampingNeverGoBelowZero) {
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, nullptr);
  btRigidBody a(info), b(info);
  LinearSpring s(a, b, btTransform::getIdentity(), btTransform::getIdentity());
  s.SetSpring(-3, -1);
  EXPECT_EQ(s.stiffness(), 0);
  EXPECT_EQ(s.damping(), 0);
}
