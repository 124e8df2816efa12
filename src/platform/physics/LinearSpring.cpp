#include "platform/physics/LinearSpring.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace sd::physics_detail {

namespace {

// Bit for bit (a zero's sign included), so that what is kept is exactly what
// would be worked out again.
bool SameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::bit_cast<std::uint32_t>(a[r][c]) != std::bit_cast<std::uint32_t>(b[r][c])) return false;
  return true;
}

}  // namespace

LinearSpring::LinearSpring(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB)
    // A type of its own: Bullet reads the type to cast a constraint to one of
    // its classes (for drawing), and this is none of them.
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), frameA_(frameA), frameB_(frameB) {}

void LinearSpring::SetSpring(btScalar stiffness, btScalar damping) {
  stiffness_ = std::max(btScalar(0), stiffness);
  damping_ = std::max(btScalar(0), damping);
  tuned_ = false;
}

void LinearSpring::getInfo1(btConstraintInfo1* info) {
  info->m_numConstraintRows = 3;
  info->nub = 3;
}

void LinearSpring::getInfo2(btConstraintInfo2* info) {
  const btTransform& transA = m_rbA.getCenterOfMassTransform();
  const btTransform& transB = m_rbB.getCenterOfMassTransform();
  const btVector3& linVelA = m_rbA.getLinearVelocity();
  const btVector3& linVelB = m_rbB.getLinearVelocity();
  const btVector3& angVelA = m_rbA.getAngularVelocity();
  const btVector3& angVelB = m_rbB.getAngularVelocity();

  // The anchors in the world, and B's anchor as seen from A's frame: its
  // coordinates are how far each spring is stretched.
  if (!framed_ || !SameBits(transA.getBasis(), turnA_)) {
    turnA_ = transA.getBasis();
    basisA_ = turnA_ * frameA_.getBasis();
    inverseA_ = basisA_.inverse();
    framed_ = true;
  }
  const btVector3 anchorA = transA(frameA_.getOrigin());
  const btVector3 anchorB = transB(frameB_.getOrigin());
  const btMatrix3x3& basisA = basisA_;
  const btVector3 stretch = inverseA_ * (anchorB - anchorA);
  const btVector3 relA = anchorA - transA.getOrigin();
  const btVector3 relB = anchorB - transB.getOrigin();
  const btVector3 tanVelA = angVelA.cross(relA);
  const btVector3 tanVelB = angVelB.cross(relB);

  const btScalar dt = BT_ONE / info->fps;
  const btScalar invMassA = m_rbA.getInvMass(), invMassB = m_rbB.getInvMass();
  if (!tuned_ || invMassA != invMassA_ || invMassB != invMassB_ || info->fps != fps_) {
    invMassA_ = invMassA;
    invMassB_ = invMassB;
    fps_ = info->fps;
    const btScalar mA = BT_ONE / invMassA;
    const btScalar mB = BT_ONE / invMassB;
    if (invMassA == 0)
      mass_ = mB;
    else if (invMassB == 0)
      mass_ = mA;
    else
      mass_ = mA * mB / (mA + mB);
    // The spring is never sampled faster than a quarter of its angular
    // frequency, and its damping never reverses the motion within a step.
    ks_ = stiffness_;
    kd_ = damping_;
    const btScalar angularFreq = btSqrt(ks_ / mass_);
    if (btScalar(0.25) < angularFreq * dt) ks_ = BT_ONE / dt / dt / btScalar(16.0) * mass_;
    if (kd_ * dt > mass_) kd_ = mass_ / dt;
    tuned_ = true;
  }
  const btScalar m = mass_, ks = ks_, kd = kd_;

  for (int i = 0; i < 3; ++i) {
    const int srow = i * info->rowskip;
    const btVector3 axis = basisA.getColumn(i);
    btScalar* j1 = info->m_J1linearAxis + srow;
    btScalar* j2 = info->m_J2linearAxis + srow;
    btScalar* a1 = info->m_J1angularAxis + srow;
    btScalar* a2 = info->m_J2angularAxis + srow;
    const btVector3 tmpA = relA.cross(axis);
    const btVector3 tmpB = relB.cross(axis);
    for (int k = 0; k < 3; ++k) {
      j1[k] = axis[k];
      j2[k] = -axis[k];
      a1[k] = tmpA[k];
      a2[k] = -tmpB[k];
    }
    const btScalar vel = (linVelA + tanVelA).dot(axis) - (linVelB + tanVelB).dot(axis);
    const btScalar fs = ks * stretch[i] * dt;
    const btScalar fd = -kd * vel * dt;
    const btScalar f = fs + fd;
    // The row asks for more speed than the spring may give; its limits
    // hold it to the spring's impulse for the step.
    info->m_constraintError[srow] = vel + f / m;
    const btScalar minf = f < fd ? f : fd;
    const btScalar maxf = f < fd ? fd : f;
    info->m_lowerLimit[srow] = minf > 0 ? 0 : minf;
    info->m_upperLimit[srow] = maxf < 0 ? 0 : maxf;
    info->cfm[srow] = 0;
  }
}

}  // namespace sd::physics_detail
