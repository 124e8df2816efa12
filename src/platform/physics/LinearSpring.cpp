#include "platform/physics/LinearSpring.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Keeps x, y and z, and makes the fourth lane +0 (as a btVector3 made of
// three numbers has it).
inline __m128 XyzMask() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

// a x b, each lane as btVector3::cross works that coordinate out.
inline __m128 Cross(__m128 a, __m128 b) {
  const __m128 aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)),
               aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
  const __m128 bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1)),
               bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}
#endif

}  // namespace

void LinearSpring::Frame() {
#if defined(__SSE2__)
  // turnA_ * the frame's basis, as btMatrix3x3's product: lane c of row r
  // sums frame[k][c] * turn[r][k] over k = 0, 1, 2.
  const btMatrix3x3& f = frameA_.getBasis();
  const __m128 mask = XyzMask();
  const __m128 f0 = _mm_and_ps(_mm_loadu_ps(f[0].m_floats), mask);
  const __m128 f1 = _mm_and_ps(_mm_loadu_ps(f[1].m_floats), mask);
  const __m128 f2 = _mm_and_ps(_mm_loadu_ps(f[2].m_floats), mask);
  __m128 row[3];
  for (int r = 0; r < 3; ++r) {
    const btVector3& t = turnA_[r];
    row[r] = _mm_and_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(f0, _mm_set1_ps(t.x())), _mm_mul_ps(f1, _mm_set1_ps(t.y()))),
                                   _mm_mul_ps(f2, _mm_set1_ps(t.z()))),
                        mask);
    _mm_storeu_ps(basisA_[r].m_floats, row[r]);
  }
  // Its inverse as btMatrix3x3::inverse works it out, kept by columns: the
  // cofactors are the rows' cross products (row 1 x row 2 gives the first
  // column, row 2 x row 0 the second, row 0 x row 1 the third), the
  // determinant row 0 . the first of them, and each is scaled by its inverse.
  const __m128 co = Cross(row[1], row[2]);
  alignas(16) float c[4];
  _mm_store_ps(c, co);
  const btScalar det = basisA_[0].x() * c[0] + basisA_[0].y() * c[1] + basisA_[0].z() * c[2];
  const __m128 s = _mm_set1_ps(btScalar(1.0) / det);
  _mm_storeu_ps(inverseColumnsA_[0].m_floats, _mm_and_ps(_mm_mul_ps(co, s), mask));
  _mm_storeu_ps(inverseColumnsA_[1].m_floats, _mm_and_ps(_mm_mul_ps(Cross(row[2], row[0]), s), mask));
  _mm_storeu_ps(inverseColumnsA_[2].m_floats, _mm_and_ps(_mm_mul_ps(Cross(row[0], row[1]), s), mask));
#else
  basisA_ = turnA_ * frameA_.getBasis();
  inverseA_ = basisA_.inverse();
#endif
}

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

LinearSpring::Pull LinearSpring::Prepare(btScalar fps) {
  const btTransform& transA = m_rbA.getCenterOfMassTransform();
  const btTransform& transB = m_rbB.getCenterOfMassTransform();

  // The anchors in the world, and B's anchor as seen from A's frame: its
  // coordinates are how far each spring is stretched.
  if (!framed_ || !SameBits(transA.getBasis(), turnA_)) {
    turnA_ = transA.getBasis();
    Frame();
    framed_ = true;
  }
  Pull p;
  p.axes = &basisA_;
  const btVector3 anchorA = transA(frameA_.getOrigin());
  const btVector3 anchorB = transB(frameB_.getOrigin());
  const btVector3 apart = anchorB - anchorA;
#if defined(__SSE2__)
  // The inverse times `apart`, a column at a time: lane r sums the terms of
  // row r in the order a row's dot product sums them.
  const __m128 stretch =
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(inverseColumnsA_[0].m_floats), _mm_set1_ps(apart.x())),
                            _mm_mul_ps(_mm_loadu_ps(inverseColumnsA_[1].m_floats), _mm_set1_ps(apart.y()))),
                 _mm_mul_ps(_mm_loadu_ps(inverseColumnsA_[2].m_floats), _mm_set1_ps(apart.z())));
  _mm_storeu_ps(p.stretch.m_floats, _mm_and_ps(stretch, XyzMask()));
#else
  p.stretch = inverseA_ * apart;
#endif
  p.relA = anchorA - transA.getOrigin();
  p.relB = anchorB - transB.getOrigin();
  p.velA = m_rbA.getLinearVelocity() + m_rbA.getAngularVelocity().cross(p.relA);
  p.velB = m_rbB.getLinearVelocity() + m_rbB.getAngularVelocity().cross(p.relB);

  p.dt = BT_ONE / fps;
  const btScalar invMassA = m_rbA.getInvMass(), invMassB = m_rbB.getInvMass();
  if (!tuned_ || invMassA != invMassA_ || invMassB != invMassB_ || fps != fps_) {
    invMassA_ = invMassA;
    invMassB_ = invMassB;
    fps_ = fps;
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
    if (btScalar(0.25) < angularFreq * p.dt) ks_ = BT_ONE / p.dt / p.dt / btScalar(16.0) * mass_;
    if (kd_ * p.dt > mass_) kd_ = mass_ / p.dt;
    tuned_ = true;
  }
  p.mass = mass_;
  p.ks = ks_;
  p.kd = kd_;
  return p;
}

void LinearSpring::getInfo2(btConstraintInfo2* info) {
  const Pull p = Prepare(info->fps);
  for (int i = 0; i < 3; ++i) {
    const int srow = i * info->rowskip;
    const btVector3 axis = p.axes->getColumn(i);
    btScalar* j1 = info->m_J1linearAxis + srow;
    btScalar* j2 = info->m_J2linearAxis + srow;
    btScalar* a1 = info->m_J1angularAxis + srow;
    btScalar* a2 = info->m_J2angularAxis + srow;
    const btVector3 tmpA = p.relA.cross(axis);
    const btVector3 tmpB = p.relB.cross(axis);
    for (int k = 0; k < 3; ++k) {
      j1[k] = axis[k];
      j2[k] = -axis[k];
      a1[k] = tmpA[k];
      a2[k] = -tmpB[k];
    }
    const btScalar vel = p.velA.dot(axis) - p.velB.dot(axis);
    const btScalar fs = p.ks * p.stretch[i] * p.dt;
    const btScalar fd = -p.kd * vel * p.dt;
    const btScalar f = fs + fd;
    // The row asks for more speed than the spring may give; its limits
    // hold it to the spring's impulse for the step.
    info->m_constraintError[srow] = vel + f / p.mass;
    const btScalar minf = f < fd ? f : fd;
    const btScalar maxf = f < fd ? fd : f;
    info->m_lowerLimit[srow] = minf > 0 ? 0 : minf;
    info->m_upperLimit[srow] = maxf < 0 ? 0 : maxf;
    info->cfm[srow] = 0;
  }
}

}  // namespace sd::physics_detail
