#include "platform/physics/JointSolver.h"

#include "platform/physics/LinearSpring.h"

namespace sd::physics_detail {

namespace {

// One row, as Bullet's scalar row solver works it out (same terms, same
// order): the impulse that brings the row's relative speed to its target,
// held within the row's limits, applied to both bodies. Returns what Bullet
// returns for the row's residual.
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
  btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
  const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
  const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
  deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
  deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
  const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
  if (sum < c.m_lowerLimit) {
    deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (sum > c.m_upperLimit) {
    deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
  b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
  // Bullet works the residual out in double precision and returns it as a float.
  return static_cast<btScalar>(static_cast<double>(deltaImpulse) * (1.0 / static_cast<double>(c.m_jacDiagABInv)));
}

}  // namespace

btScalar JointSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                           btPersistentManifold** manifolds, int numManifolds,
                                           btTypedConstraint** constraints, int numConstraints,
                                           const btContactSolverInfo& info, btIDebugDraw* draw) {
  const bool jointsOnly = m_tmpSolverContactConstraintPool.size() == 0 &&
                          m_tmpSolverContactFrictionConstraintPool.size() == 0 &&
                          m_tmpSolverContactRollingFrictionConstraintPool.size() == 0;
  if (!jointsOnly || (info.m_solverMode & SOLVER_RANDMIZE_ORDER) ||
      m_resolveSingleConstraintRowGeneric != getScalarConstraintRowSolverGeneric())
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
  ++jointOnlyPasses_;

  btScalar leastSquaresResidual = 0;
  const int rows = m_tmpSolverNonContactConstraintPool.size();
  btSolverBody* pool = rows > 0 ? &m_tmpSolverBodyPool[0] : nullptr;
  const int* order = rows > 0 ? &m_orderNonContactConstraintPool[0] : nullptr;
  for (int j = 0; j < rows; ++j) {
    btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[order[j]];
    if (iteration >= c.m_overrideNumSolverIterations) continue;
    const btScalar residual = SolveRow(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  }

  // Bullet then lets each enabled constraint solve itself the old way; a
  // spring has nothing to do there (and its bodies are in the pool since
  // the set-up), so only other kinds are called.
  if (iteration < info.m_numIterations) {
    for (int j = 0; j < numConstraints; ++j) {
      btTypedConstraint* c = constraints[j];
      if (!c->isEnabled() || LinearSpring::Is(*c)) continue;
      const int idA = getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep);
      const int idB = getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep);
      c->solveConstraintObsolete(m_tmpSolverBodyPool[idA], m_tmpSolverBodyPool[idB], info.m_timeStep);
    }
  }
  return leastSquaresResidual;
}

}  // namespace sd::physics_detail
