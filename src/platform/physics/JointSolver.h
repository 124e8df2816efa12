#pragma once
// The world's constraint solver: Bullet's sequential impulse solver, with
// its pass over a group's rows done in one tight loop (joint, contact and
// friction rows four lanes at a time) and a spring's rows set up in one
// go: the same rows, in the same order, with the same arithmetic, so
// bodies move to the bit as they do on Bullet's own solver. A group with
// rolling friction, an interleaved or randomised row order, or row solvers
// other than Bullet's scalar ones takes Bullet's loop unchanged; joints
// other than springs take Bullet's set-up.
// Not for game code: it brings in Bullet.

#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace sd::physics_detail {

class IslandPass;
class LinearSpring;

ATTRIBUTE_ALIGNED16(class) JointSolver : public btSequentialImpulseConstraintSolver {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  // Passes of the solver over a group's rows done here (for tests and
  // benches: the rest took Bullet's loop).
  long long ownPasses() const { return ownPasses_; }

 protected:
  void convertJoints(btTypedConstraint * *constraints, int numConstraints, const btContactSolverInfo& info) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info, btIDebugDraw* draw) override;

 private:
  // Bullet's set-up of a joint's rows, for a spring.
  void ConvertSpring(btSolverConstraint * rows, LinearSpring & spring, int idA, int idB,
                     const btContactSolverInfo& info);

  long long ownPasses_ = 0;
  std::vector<double> inverseJacDiag_;  // by row of the group being solved
};

// What btDiscreteDynamicsWorld::solveConstraints does each step -- the
// constraints sorted by island, each awake island's bodies, contacts and
// joints handed to the solver in batches -- with the same groups in the
// same order, less two costs: the sort is redone only when a constraint or
// an island it belongs to changed (the sort's result follows from those
// alone), and an island's joints are found from a table made with the sort
// instead of a walk over every joint for each island. A world calls Solve
// from its own solveConstraints with its parts.
class IslandSolve : public btSimulationIslandManager::IslandCallback {
 public:
  void Solve(btCollisionWorld& world, const btAlignedObjectArray<btTypedConstraint*>& constraints,
             btAlignedObjectArray<btTypedConstraint*>& sorted, btConstraintSolver& solver,
             btSimulationIslandManager& islands, btContactSolverInfo& info);
  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override;

  long long sorts() const { return sorts_; }  // steps that sorted the constraints anew

 private:
  void SolveBatch();

  // This step's.
  btContactSolverInfo* info_ = nullptr;
  btConstraintSolver* solver_ = nullptr;
  btDispatcher* dispatcher_ = nullptr;
  btIDebugDraw* draw_ = nullptr;
  btTypedConstraint** sorted_ = nullptr;
  int count_ = 0;
  // The batch being gathered.
  btAlignedObjectArray<btCollisionObject*> bodies_;
  btAlignedObjectArray<btPersistentManifold*> manifolds_;
  btAlignedObjectArray<btTypedConstraint*> constraints_;
  // What the last sort was made from (each constraint and its island), and
  // where each island's joints start in its result and how many there are.
  struct Input {
    btTypedConstraint* constraint;
    int island;
  };
  std::vector<Input> input_;
  std::vector<int> first_, run_;  // by island
  long long sorts_ = 0;
  const btSimulationIslandManager* passFor_ = nullptr;
  IslandPass* pass_ = nullptr;  // the manager as the world's own, if it is
};

}  // namespace sd::physics_detail
