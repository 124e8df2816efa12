#pragma once
// The world's constraint solver: Bullet's sequential impulse solver, with
// its loop over the rows of a group of joints and nothing else (no contact
// or friction rows) done in one tight pass, and a spring's rows set up in
// one go: the same rows, in the same order, with the same arithmetic, so
// bodies move to the bit as they do on Bullet's own solver. A group with
// contacts, a randomised row order or a row solver other than Bullet's
// scalar one takes Bullet's loop unchanged; joints other than springs,
// Bullet's set-up.
// Not for game code: it brings in Bullet.

#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-variable"
#endif
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace sd::physics_detail {

class LinearSpring;

ATTRIBUTE_ALIGNED16(class) JointSolver : public btSequentialImpulseConstraintSolver {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  // Passes of the solver over groups of joint rows alone, done here (for
  // tests and benches: the rest took Bullet's loop).
  long long jointOnlyPasses() const { return jointOnlyPasses_; }

 protected:
  void convertJoints(btTypedConstraint * *constraints, int numConstraints, const btContactSolverInfo& info) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                int numConstraints, const btContactSolverInfo& info, btIDebugDraw* draw) override;

 private:
  // Bullet's set-up of a joint's rows, for a spring.
  void ConvertSpring(btSolverConstraint * rows, LinearSpring & spring, int idA, int idB,
                     const btContactSolverInfo& info);

  long long jointOnlyPasses_ = 0;
  std::vector<double> inverseJacDiag_;  // by row of the group being solved
};

}  // namespace sd::physics_detail
