#include "platform/physics/JointSolver.h"

#include "platform/physics/LinearSpring.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sd::physics_detail {

namespace {

#if defined(__SSE2__)
// The row's vectors four lanes at a time; every lane is worked out as
// Bullet works out that coordinate, so the numbers are the same.
inline __m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// Bullet's dot product, x*x' + y*y' + z*z' summed from the left, in lane 0.
inline __m128 Dot3(__m128 a, __m128 b) {
  const __m128 p = _mm_mul_ps(a, b);
  const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 z = _mm_movehl_ps(p, p);
  return _mm_add_ss(_mm_add_ss(p, y), z);
}

// v's x, y and z plus d's; its fourth lane, which Bullet never reads, is
// left as it was.
inline void AddXyz(btVector3& v, __m128 d) {
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  _mm_storeu_ps(v.m_floats, _mm_add_ps(Load(v), _mm_and_ps(d, xyz)));
}
#endif

// One row, as Bullet's scalar row solver works it out (same terms, same
// order): the impulse that brings the row's relative speed to its target,
// held within the row's limits, applied to both bodies. Returns what Bullet
// returns for the row's residual.
// `inverseJacDiag` is 1 / the row's m_jacDiagABInv in double precision.
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, btSolverConstraint& c, double inverseJacDiag) {
#if defined(__SSE2__)
  const __m128 n1 = Load(c.m_contactNormal1), n2 = Load(c.m_contactNormal2);
  const btScalar deltaVel1Dotn = _mm_cvtss_f32(_mm_add_ss(
      Dot3(n1, Load(a.m_deltaLinearVelocity)), Dot3(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity))));
  const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_add_ss(
      Dot3(n2, Load(b.m_deltaLinearVelocity)), Dot3(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity))));
#else
  const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
  const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                                 c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
#endif
  btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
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
#if defined(__SSE2__)
  // As btSolverBody::internalApplyImpulse: (normal * inverse mass * impulse)
  // * linear factor, and angular component * (impulse * angular factor).
  const __m128 d = _mm_set1_ps(deltaImpulse);
  if (a.m_originalBody) {
    AddXyz(a.m_deltaLinearVelocity,
           _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(n1, Load(a.m_invMass)), d), Load(a.m_linearFactor)));
    AddXyz(a.m_deltaAngularVelocity, _mm_mul_ps(Load(c.m_angularComponentA), _mm_mul_ps(d, Load(a.m_angularFactor))));
  }
  if (b.m_originalBody) {
    AddXyz(b.m_deltaLinearVelocity,
           _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(n2, Load(b.m_invMass)), d), Load(b.m_linearFactor)));
    AddXyz(b.m_deltaAngularVelocity, _mm_mul_ps(Load(c.m_angularComponentB), _mm_mul_ps(d, Load(b.m_angularFactor))));
  }
#else
  a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
  b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
#endif
  // Bullet works the residual out in double precision and returns it as a float.
  return static_cast<btScalar>(static_cast<double>(deltaImpulse) * inverseJacDiag);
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
  // A row's diagonal stays as the set-up left it through the iterations of
  // its group (which start at 0), and so does the inverse that its residual
  // takes.
  if (iteration == 0 || inverseJacDiag_.size() != static_cast<size_t>(rows)) {
    inverseJacDiag_.resize(static_cast<size_t>(rows));
    for (int j = 0; j < rows; ++j)
      inverseJacDiag_[static_cast<size_t>(j)] =
          1.0 / static_cast<double>(m_tmpSolverNonContactConstraintPool[j].m_jacDiagABInv);
  }
  for (int j = 0; j < rows; ++j) {
    const int row = order[j];
    btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row];
    if (iteration >= c.m_overrideNumSolverIterations) continue;
    const btScalar residual =
        SolveRow(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c, inverseJacDiag_[static_cast<size_t>(row)]);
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
