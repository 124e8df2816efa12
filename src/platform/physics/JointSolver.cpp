#include "platform/physics/JointSolver.h"

#include <cstring>

#include "platform/physics/IslandPass.h"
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

// v's x, y and z plus d's; its fourth lane, which Bullet never reads, gets
// nothing of d.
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
// A contact row (kUpper false) is held only at or above its lower limit,
// as Bullet's scalar lower-limit row solver holds it.
template <bool kUpper = true>
inline btScalar SolveRow(btSolverBody& a, btSolverBody& b, btSolverConstraint& c, double inverseJacDiag) {
#if defined(__SSE2__)
  // The four dot products side by side: the products' x, y and z each in a
  // vector of their own, summed x + y, then + z, in every lane.
  const __m128 n1 = Load(c.m_contactNormal1), n2 = Load(c.m_contactNormal2);
  const __m128 p1 = _mm_mul_ps(n1, Load(a.m_deltaLinearVelocity));
  const __m128 q1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
  const __m128 p2 = _mm_mul_ps(n2, Load(b.m_deltaLinearVelocity));
  const __m128 q2 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
  const __m128 lo1 = _mm_unpacklo_ps(p1, q1), lo2 = _mm_unpacklo_ps(p2, q2);
  const __m128 x = _mm_movelh_ps(lo1, lo2), y = _mm_movehl_ps(lo2, lo1);
  const __m128 z = _mm_movelh_ps(_mm_unpackhi_ps(p1, q1), _mm_unpackhi_ps(p2, q2));
  const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);  // n1.dLinA, r1.dAngA, n2.dLinB, r2.dAngB
  const btScalar deltaVel1Dotn = _mm_cvtss_f32(_mm_add_ss(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(1, 1, 1, 1))));
  const btScalar deltaVel2Dotn =
      _mm_cvtss_f32(_mm_add_ss(_mm_movehl_ps(dots, dots), _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(3, 3, 3, 3))));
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
  } else if (kUpper && sum > c.m_upperLimit) {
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

void JointSolver::convertJoints(btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info) {
  // Bullet's steps, in Bullet's order; a spring has no Jacobian to build
  // and always three rows.
  for (int j = 0; j < numConstraints; ++j) {
    btTypedConstraint* c = constraints[j];
    if (!LinearSpring::Is(*c)) c->buildJacobian();
    c->internalSetAppliedImpulse(0.0f);
  }
  int totalRows = 0;
  m_tmpConstraintSizesPool.resizeNoInitialize(numConstraints);
  for (int i = 0; i < numConstraints; ++i) {
    btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    btTypedConstraint* c = constraints[i];
    if (btJointFeedback* fb = c->getJointFeedback()) {
      fb->m_appliedForceBodyA.setZero();
      fb->m_appliedTorqueBodyA.setZero();
      fb->m_appliedForceBodyB.setZero();
      fb->m_appliedTorqueBodyB.setZero();
    }
    if (!c->isEnabled()) {
      info1.m_numConstraintRows = 0;
      info1.nub = 0;
    } else if (LinearSpring::Is(*c)) {
      info1.m_numConstraintRows = 3;
      info1.nub = 3;
    } else {
      c->getInfo1(&info1);
    }
    totalRows += info1.m_numConstraintRows;
  }
  m_tmpSolverNonContactConstraintPool.resizeNoInitialize(totalRows);
  int currentRow = 0;
  for (int i = 0; i < numConstraints; ++i) {
    const btTypedConstraint::btConstraintInfo1& info1 = m_tmpConstraintSizesPool[i];
    if (info1.m_numConstraintRows) {
      btSolverConstraint* rows = &m_tmpSolverNonContactConstraintPool[currentRow];
      btTypedConstraint* c = constraints[i];
      const int idA = getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep);
      const int idB = getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep);
      if (LinearSpring::Is(*c))
        ConvertSpring(rows, static_cast<LinearSpring&>(*c), idA, idB, info);
      else
        convertJoint(rows, c, info1, idA, idB, info);
    }
    currentRow += info1.m_numConstraintRows;
  }
}

void JointSolver::ConvertSpring(btSolverConstraint* rows, LinearSpring& spring, int idA, int idB,
                                const btContactSolverInfo& info) {
  const btRigidBody& rbA = spring.getRigidBodyA();
  const btRigidBody& rbB = spring.getRigidBodyB();
  const btSolverBody& bodyA = m_tmpSolverBodyPool[idA];
  const btSolverBody& bodyB = m_tmpSolverBodyPool[idB];
  const int iterations =
      spring.getOverrideNumSolverIterations() > 0 ? spring.getOverrideNumSolverIterations() : info.m_numIterations;
  if (iterations > m_maxOverrideNumSolverIterations) m_maxOverrideNumSolverIterations = iterations;
  const btScalar threshold = spring.getBreakingImpulseThreshold();
  const btMatrix3x3& invInertiaA = rbA.getInvInertiaTensorWorld();
  const btMatrix3x3& invInertiaB = rbB.getInvInertiaTensorWorld();
  const btVector3 forceA = bodyA.m_originalBody ? bodyA.m_externalForceImpulse : btVector3(0, 0, 0);
  const btVector3 torqueA = bodyA.m_originalBody ? bodyA.m_externalTorqueImpulse : btVector3(0, 0, 0);
  const btVector3 forceB = bodyB.m_originalBody ? bodyB.m_externalForceImpulse : btVector3(0, 0, 0);
  const btVector3 torqueB = bodyB.m_originalBody ? bodyB.m_externalTorqueImpulse : btVector3(0, 0, 0);
  const btVector3 linVelA = rbA.getLinearVelocity() + forceA, angVelA = rbA.getAngularVelocity() + torqueA;
  const btVector3 linVelB = rbB.getLinearVelocity() + forceB, angVelB = rbB.getAngularVelocity() + torqueB;
  // Bullet's numbers: the spring's rows (as its getInfo2 makes them), then
  // each row's inverse mass, diagonal and right-hand side (as Bullet's
  // convertJoint finishes them, with no restitution and the solver's damping).
#if defined(__SSE2__)
  // The three rows side by side, one in each lane (the fourth lane is
  // never written out): every lane does the scalar code's operations in
  // its order, so each row gets the same numbers.
  const LinearSpring::Pull p = spring.Prepare(1.f / info.m_timeStep);
  const __m128 zero = _mm_setzero_ps();
  const __m128 sign = _mm_set1_ps(-0.f);
  auto splat = [](btScalar v) { return _mm_set1_ps(v); };
  auto madd3 = [](__m128 a0, __m128 b0, __m128 a1, __m128 b1, __m128 a2, __m128 b2) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, b0), _mm_mul_ps(a1, b1)), _mm_mul_ps(a2, b2));
  };
  // Lane i of ax, ay, az: the x, y and z of axis i (a column of the axes).
  const __m128 ax = Load((*p.axes)[0]), ay = Load((*p.axes)[1]), az = Load((*p.axes)[2]);
  const __m128 nax = _mm_xor_ps(ax, sign), nay = _mm_xor_ps(ay, sign), naz = _mm_xor_ps(az, sign);
  auto alongAxes = [&](const btVector3& u) { return madd3(splat(u.x()), ax, splat(u.y()), ay, splat(u.z()), az); };
  // rel x axis, for each axis.
  struct Lanes {
    __m128 x, y, z;
  };
  auto crossAxes = [&](const btVector3& r) {
    return Lanes{_mm_sub_ps(_mm_mul_ps(splat(r.y()), az), _mm_mul_ps(splat(r.z()), ay)),
                 _mm_sub_ps(_mm_mul_ps(splat(r.z()), ax), _mm_mul_ps(splat(r.x()), az)),
                 _mm_sub_ps(_mm_mul_ps(splat(r.x()), ay), _mm_mul_ps(splat(r.y()), ax))};
  };
  auto timesMatrix = [&](const btMatrix3x3& m, const Lanes& v) {
    Lanes out;
    __m128* o[3] = {&out.x, &out.y, &out.z};
    for (int r = 0; r < 3; ++r) *o[r] = madd3(splat(m[r][0]), v.x, splat(m[r][1]), v.y, splat(m[r][2]), v.z);
    return out;
  };
  auto dot = [&](const Lanes& a, const Lanes& b) { return madd3(a.x, b.x, a.y, b.y, a.z, b.z); };
  auto dotVec = [&](const Lanes& a, const btVector3& u) {
    return madd3(a.x, splat(u.x()), a.y, splat(u.y()), a.z, splat(u.z()));
  };
  auto select = [](__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
  };

  const Lanes n1{ax, ay, az}, n2{nax, nay, naz};
  const Lanes tA = crossAxes(p.relA);
  const Lanes tB = crossAxes(p.relB);
  const Lanes r2{_mm_xor_ps(tB.x, sign), _mm_xor_ps(tB.y, sign), _mm_xor_ps(tB.z, sign)};

  // The spring's rows.
  const __m128 vel = _mm_sub_ps(alongAxes(p.velA), alongAxes(p.velB));
  const __m128 stretch = _mm_setr_ps(p.stretch[0], p.stretch[1], p.stretch[2], 0.f);
  const __m128 fs = _mm_mul_ps(_mm_mul_ps(splat(p.ks), stretch), splat(p.dt));
  const __m128 fd = _mm_mul_ps(_mm_mul_ps(splat(-p.kd), vel), splat(p.dt));
  const __m128 f = _mm_add_ps(fs, fd);
  const __m128 error = _mm_add_ps(vel, _mm_div_ps(f, splat(p.mass)));
  const __m128 minf = _mm_min_ps(f, fd);  // f < fd ? f : fd
  const __m128 maxf = _mm_max_ps(fd, f);  // f < fd ? fd : f
  __m128 lower = _mm_andnot_ps(_mm_cmpgt_ps(minf, zero), minf);
  __m128 upper = _mm_andnot_ps(_mm_cmplt_ps(maxf, zero), maxf);
  lower = select(_mm_cmple_ps(lower, splat(-threshold)), splat(-threshold), lower);
  upper = select(_mm_cmpge_ps(upper, splat(threshold)), splat(threshold), upper);

  // Their masses and targets.
  const Lanes iMJaA = timesMatrix(invInertiaA, tA);
  const Lanes iMJaB = timesMatrix(invInertiaB, r2);
  const btVector3& factorA = rbA.getAngularFactor();
  const btVector3& factorB = rbB.getAngularFactor();
  const Lanes angularA{_mm_mul_ps(iMJaA.x, splat(factorA.x())), _mm_mul_ps(iMJaA.y, splat(factorA.y())),
                       _mm_mul_ps(iMJaA.z, splat(factorA.z()))};
  const Lanes angularB{_mm_mul_ps(iMJaB.x, splat(factorB.x())), _mm_mul_ps(iMJaB.y, splat(factorB.y())),
                       _mm_mul_ps(iMJaB.z, splat(factorB.z()))};
  const __m128 invMassA = splat(rbA.getInvMass()), invMassB = splat(rbB.getInvMass());
  const Lanes iMJlA{_mm_mul_ps(ax, invMassA), _mm_mul_ps(ay, invMassA), _mm_mul_ps(az, invMassA)};
  const Lanes iMJlB{_mm_mul_ps(nax, invMassB), _mm_mul_ps(nay, invMassB), _mm_mul_ps(naz, invMassB)};
  __m128 sum = dot(iMJlA, n1);
  sum = _mm_add_ps(sum, dot(iMJaA, tA));
  sum = _mm_add_ps(sum, dot(iMJlB, n2));
  sum = _mm_add_ps(sum, dot(iMJaB, r2));
  const __m128 fsum = _mm_andnot_ps(sign, sum);
  const __m128 jacDiag = _mm_and_ps(_mm_cmpgt_ps(fsum, splat(SIMD_EPSILON)), _mm_div_ps(splat(1.f), sum));
  const __m128 vel1Dotn = _mm_add_ps(dotVec(n1, linVelA), dotVec(tA, angVelA));
  const __m128 vel2Dotn = _mm_add_ps(dotVec(n2, linVelB), dotVec(r2, angVelB));
  const __m128 relVel = _mm_add_ps(vel1Dotn, vel2Dotn);
  const __m128 velocityError = _mm_sub_ps(zero, _mm_mul_ps(relVel, splat(info.m_damping)));
  const __m128 rhs = _mm_add_ps(_mm_mul_ps(error, jacDiag), _mm_mul_ps(velocityError, jacDiag));

  // Out to the rows: each vector's lanes become a row's x, y and z, its
  // fourth coordinate 0 as the set-up leaves it.
  auto write = [&](Lanes v, btVector3 btSolverConstraint::*field) {
    __m128 w = zero;
    _MM_TRANSPOSE4_PS(v.x, v.y, v.z, w);
    _mm_storeu_ps((rows[0].*field).m_floats, v.x);
    _mm_storeu_ps((rows[1].*field).m_floats, v.y);
    _mm_storeu_ps((rows[2].*field).m_floats, v.z);
  };
  write(n1, &btSolverConstraint::m_contactNormal1);
  write(tA, &btSolverConstraint::m_relpos1CrossNormal);
  write(n2, &btSolverConstraint::m_contactNormal2);
  write(r2, &btSolverConstraint::m_relpos2CrossNormal);
  write(angularA, &btSolverConstraint::m_angularComponentA);
  write(angularB, &btSolverConstraint::m_angularComponentB);
  alignas(16) float rhsOut[4], jacOut[4], lowerOut[4], upperOut[4];
  _mm_store_ps(rhsOut, rhs);
  _mm_store_ps(jacOut, jacDiag);
  _mm_store_ps(lowerOut, lower);
  _mm_store_ps(upperOut, upper);
  // Every other field as Bullet's set-up leaves a joint row (it clears a
  // row before filling it in): the six vectors above and these are all of
  // a row's fields (the 4: the padding before the pointer).
  static_assert(
      sizeof(btSolverConstraint) == 6 * sizeof(btVector3) + 9 * sizeof(btScalar) + 4 + sizeof(void*) + 4 * sizeof(int),
      "a solver row has fields that the spring's set-up does not write");
  for (int j = 0; j < 3; ++j) {
    btSolverConstraint& r = rows[j];
    r.m_appliedPushImpulse = 0.f;
    r.m_appliedImpulse = 0.f;
    r.m_friction = 0.f;
    r.m_jacDiagABInv = jacOut[j];
    r.m_rhs = rhsOut[j];
    r.m_cfm = 0.f;
    r.m_lowerLimit = lowerOut[j];
    r.m_upperLimit = upperOut[j];
    r.m_rhsPenetration = 0.f;
    r.m_originalContactPoint = &spring;
    r.m_overrideNumSolverIterations = iterations;
    r.m_frictionIndex = 0;
    r.m_solverBodyIdA = idA;
    r.m_solverBodyIdB = idB;
  }
#else
  for (int j = 0; j < 3; ++j) {
    btSolverConstraint& r = rows[j];
    std::memset(static_cast<void*>(&r), 0, sizeof(btSolverConstraint));
    r.m_lowerLimit = -SIMD_INFINITY;
    r.m_upperLimit = SIMD_INFINITY;
    r.m_appliedImpulse = 0.f;
    r.m_appliedPushImpulse = 0.f;
    r.m_solverBodyIdA = idA;
    r.m_solverBodyIdB = idB;
    r.m_overrideNumSolverIterations = iterations;
  }

  btTypedConstraint::btConstraintInfo2 info2;
  info2.fps = 1.f / info.m_timeStep;
  info2.erp = info.m_erp;
  info2.m_J1linearAxis = rows->m_contactNormal1;
  info2.m_J1angularAxis = rows->m_relpos1CrossNormal;
  info2.m_J2linearAxis = rows->m_contactNormal2;
  info2.m_J2angularAxis = rows->m_relpos2CrossNormal;
  info2.rowskip = sizeof(btSolverConstraint) / sizeof(btScalar);
  info2.m_constraintError = &rows->m_rhs;
  rows->m_cfm = info.m_globalCfm;
  info2.m_damping = info.m_damping;
  info2.cfm = &rows->m_cfm;
  info2.m_lowerLimit = &rows->m_lowerLimit;
  info2.m_upperLimit = &rows->m_upperLimit;
  info2.m_numIterations = info.m_numIterations;
  spring.LinearSpring::getInfo2(&info2);

  for (int j = 0; j < 3; ++j) {
    btSolverConstraint& r = rows[j];
    if (r.m_upperLimit >= threshold) r.m_upperLimit = threshold;
    if (r.m_lowerLimit <= -threshold) r.m_lowerLimit = -threshold;
    r.m_originalContactPoint = &spring;
    // Bullet works the inverse inertia times each angular axis out twice;
    // once gives the same numbers.
    const btVector3 iMJaA = invInertiaA * r.m_relpos1CrossNormal;
    const btVector3 iMJaB = invInertiaB * r.m_relpos2CrossNormal;
    r.m_angularComponentA = iMJaA * rbA.getAngularFactor();
    r.m_angularComponentB = iMJaB * rbB.getAngularFactor();
    const btVector3 iMJlA = r.m_contactNormal1 * rbA.getInvMass();
    const btVector3 iMJlB = r.m_contactNormal2 * rbB.getInvMass();
    btScalar sum = iMJlA.dot(r.m_contactNormal1);
    sum += iMJaA.dot(r.m_relpos1CrossNormal);
    sum += iMJlB.dot(r.m_contactNormal2);
    sum += iMJaB.dot(r.m_relpos2CrossNormal);
    const btScalar fsum = btFabs(sum);
    r.m_jacDiagABInv = fsum > SIMD_EPSILON ? btScalar(1.f) / sum : 0.f;

    const btScalar vel1Dotn = r.m_contactNormal1.dot(linVelA) + r.m_relpos1CrossNormal.dot(angVelA);
    const btScalar vel2Dotn = r.m_contactNormal2.dot(linVelB) + r.m_relpos2CrossNormal.dot(angVelB);
    const btScalar relVel = vel1Dotn + vel2Dotn;
    const btScalar restitution = 0.f;
    const btScalar positionalError = r.m_rhs;
    const btScalar velocityError = restitution - relVel * info2.m_damping;
    const btScalar penetrationImpulse = positionalError * r.m_jacDiagABInv;
    const btScalar velocityImpulse = velocityError * r.m_jacDiagABInv;
    r.m_rhs = penetrationImpulse + velocityImpulse;
    r.m_appliedImpulse = 0.f;
  }
#endif
}

btScalar JointSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                           btPersistentManifold** manifolds, int numManifolds,
                                           btTypedConstraint** constraints, int numConstraints,
                                           const btContactSolverInfo& info, btIDebugDraw* draw) {
  const int rows = m_tmpSolverNonContactConstraintPool.size();
  const int contacts = m_tmpSolverContactConstraintPool.size();
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  if (m_tmpSolverContactRollingFrictionConstraintPool.size() != 0 ||
      (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) ||
      m_resolveSingleConstraintRowGeneric != getScalarConstraintRowSolverGeneric() ||
      m_resolveSingleConstraintRowLowerLimit != getScalarConstraintRowSolverLowerLimit())
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, draw);
  ++ownPasses_;

  btScalar leastSquaresResidual = 0;
  btSolverBody* pool = m_tmpSolverBodyPool.size() ? &m_tmpSolverBodyPool[0] : nullptr;
  // A joint row's diagonal stays as the set-up left it through the
  // iterations of its group (which start at 0), and so does the inverse
  // that its residual takes.
  if (iteration == 0 || inverseJacDiag_.size() != static_cast<size_t>(rows)) {
    inverseJacDiag_.resize(static_cast<size_t>(rows));
    for (int j = 0; j < rows; ++j)
      inverseJacDiag_[static_cast<size_t>(j)] =
          1.0 / static_cast<double>(m_tmpSolverNonContactConstraintPool[j].m_jacDiagABInv);
  }
  for (int j = 0; j < rows; ++j) {
    const int row = m_orderNonContactConstraintPool[j];
    btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[row];
    if (iteration >= c.m_overrideNumSolverIterations) continue;
    const btScalar residual =
        SolveRow(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c, inverseJacDiag_[static_cast<size_t>(row)]);
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  }
  if (iteration >= info.m_numIterations) return leastSquaresResidual;

  // Bullet then lets each enabled constraint solve itself the old way; a
  // spring has nothing to do there (and its bodies are in the pool since
  // the set-up), so only other kinds are called.
  for (int j = 0; j < numConstraints; ++j) {
    btTypedConstraint* c = constraints[j];
    if (!c->isEnabled() || LinearSpring::Is(*c)) continue;
    const int idA = getOrInitSolverBody(c->getRigidBodyA(), info.m_timeStep);
    const int idB = getOrInitSolverBody(c->getRigidBodyB(), info.m_timeStep);
    c->solveConstraintObsolete(m_tmpSolverBodyPool[idA], m_tmpSolverBodyPool[idB], info.m_timeStep);
  }
  if (contacts == 0 && frictions == 0) return leastSquaresResidual;

  // Then, as Bullet does when contact and friction rows are not
  // interleaved: every contact row (held at or above its lower limit), then
  // every friction row whose contact pushes, within the friction the push
  // allows.
  pool = &m_tmpSolverBodyPool[0];
  for (int j = 0; j < contacts; ++j) {
    btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    const btScalar residual = SolveRow<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c,
                                              1.0 / static_cast<double>(c.m_jacDiagABInv));
    leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
  }
  for (int j = 0; j < frictions; ++j) {
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    const btScalar totalImpulse = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (totalImpulse > btScalar(0)) {
      c.m_lowerLimit = -(c.m_friction * totalImpulse);
      c.m_upperLimit = c.m_friction * totalImpulse;
      const btScalar residual =
          SolveRow(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c, 1.0 / static_cast<double>(c.m_jacDiagABInv));
      leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
    }
  }
  return leastSquaresResidual;
}

namespace {

// The island a constraint is solved with, as Bullet finds it: its first
// body's, or its second's when the first is in none.
inline int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  const btCollisionObject& b = c->getRigidBodyB();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

// Bullet's order of constraints by island (its sort is not stable, so the
// order within an island is whatever this sort of this input gives).
struct ByIsland {
  bool operator()(const btTypedConstraint* lhs, const btTypedConstraint* rhs) const {
    return IslandOf(lhs) < IslandOf(rhs);
  }
};

}  // namespace

void IslandSolve::Solve(btCollisionWorld& world, const btAlignedObjectArray<btTypedConstraint*>& constraints,
                        btAlignedObjectArray<btTypedConstraint*>& sorted, btConstraintSolver& solver,
                        btSimulationIslandManager& islands, btContactSolverInfo& info) {
  const int n = constraints.size();
  bool same = sorted.size() == n && input_.size() == static_cast<size_t>(n);
  for (int i = 0; same && i < n; ++i) {
    const Input& was = input_[static_cast<size_t>(i)];
    same = was.constraint == constraints[i] && was.island == IslandOf(constraints[i]);
  }
  if (!same) {
    ++sorts_;
    sorted.resize(n);
    input_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      sorted[i] = constraints[i];
      input_[static_cast<size_t>(i)] = {constraints[i], IslandOf(constraints[i])};
    }
    sorted.quickSort(ByIsland());
    // Sorted by island, each island's joints are one run.
    first_.clear();
    run_.clear();
    for (int i = 0; i < n; ++i) {
      const int island = IslandOf(sorted[i]);
      if (island < 0) continue;
      const auto at = static_cast<size_t>(island);
      if (at >= first_.size()) {
        first_.resize(at + 1, -1);
        run_.resize(at + 1, 0);
      }
      if (first_[at] < 0) first_[at] = i;
      ++run_[at];
    }
  }

  info_ = &info;
  solver_ = &solver;
  dispatcher_ = world.getDispatcher();
  draw_ = world.getDebugDrawer();
  sorted_ = n ? &sorted[0] : nullptr;
  count_ = n;
  bodies_.resize(0);
  manifolds_.resize(0);
  constraints_.resize(0);
  solver.prepareSolve(world.getNumCollisionObjects(), world.getDispatcher()->getNumManifolds());
  // The world's island manager builds the islands its own way (looked up
  // once per manager).
  if (&islands != passFor_) {
    passFor_ = &islands;
    pass_ = dynamic_cast<IslandPass*>(&islands);
  }
  if (pass_)
    pass_->BuildAndProcess(world.getDispatcher(), &world, this);
  else
    islands.buildAndProcessIslands(world.getDispatcher(), &world, this);
  SolveBatch();
  solver.allSolved(info, draw_);
}

void IslandSolve::processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                int numManifolds, int islandId) {
  if (islandId < 0) {
    // Islands not split: everything at once.
    solver_->solveGroup(bodies, numBodies, manifolds, numManifolds, sorted_, count_, *info_, draw_, dispatcher_);
    return;
  }
  btTypedConstraint** start = nullptr;
  int joints = 0;
  if (const auto at = static_cast<size_t>(islandId); at < first_.size() && first_[at] >= 0) {
    start = sorted_ + first_[at];
    joints = run_[at];
  }
  if (info_->m_minimumSolverBatchSize <= 1) {
    solver_->solveGroup(bodies, numBodies, manifolds, numManifolds, start, joints, *info_, draw_, dispatcher_);
    return;
  }
  for (int i = 0; i < numBodies; ++i) bodies_.push_back(bodies[i]);
  for (int i = 0; i < numManifolds; ++i) manifolds_.push_back(manifolds[i]);
  for (int i = 0; i < joints; ++i) constraints_.push_back(start[i]);
  if (constraints_.size() + manifolds_.size() > info_->m_minimumSolverBatchSize) SolveBatch();
}

void IslandSolve::SolveBatch() {
  btCollisionObject** bodies = bodies_.size() ? &bodies_[0] : nullptr;
  btPersistentManifold** manifolds = manifolds_.size() ? &manifolds_[0] : nullptr;
  btTypedConstraint** constraints = constraints_.size() ? &constraints_[0] : nullptr;
  solver_->solveGroup(bodies, bodies_.size(), manifolds, manifolds_.size(), constraints, constraints_.size(), *info_,
                      draw_, dispatcher_);
  bodies_.resize(0);
  manifolds_.resize(0);
  constraints_.resize(0);
}

}  // namespace sd::physics_detail
