#include "platform/physics/StepWorld.h"

#include <cstring>
#include <new>

#include <LinearMath/btTransformUtil.h>

namespace sd::physics_detail {

namespace {

uint32_t Bits(btScalar x) {
  uint32_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The bits of a rotation's nine numbers, row by row.
void Rows(const btMatrix3x3& m, uint32_t (&out)[9]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r * 3 + c] = Bits(m[r][c]);
}

}  // namespace

void SaveKinematicState(btRigidBody& body, KinematicTurn& turn, btScalar step) {
  if (step == btScalar(0) || body.getMotionState()) {
    body.saveKinematicState(step);
    return;
  }
  btTransform& from = body.getInterpolationWorldTransform();
  const btTransform& to = body.getWorldTransform();
  // As btTransformUtil::calculateVelocity, into the body's own speeds.
  auto& linear = const_cast<btVector3&>(body.getLinearVelocity());
  auto& angular = const_cast<btVector3&>(body.getAngularVelocity());
  linear = (to.getOrigin() - from.getOrigin()) / step;
  uint32_t rowsFrom[9], rowsTo[9];
  Rows(from.getBasis(), rowsFrom);
  Rows(to.getBasis(), rowsTo);
  if (!turn.set || std::memcmp(rowsFrom, turn.from, sizeof rowsFrom) != 0 ||
      std::memcmp(rowsTo, turn.to, sizeof rowsTo) != 0 || Bits(step) != Bits(turn.step)) {
    btVector3 axis;
    btScalar angle;
    btTransformUtil::calculateDiffAxisAngle(from, to, axis, angle);
    std::memcpy(turn.from, rowsFrom, sizeof rowsFrom);
    std::memcpy(turn.to, rowsTo, sizeof rowsTo);
    turn.step = step;
    turn.set = true;
    turn.angular = axis * angle / step;
  }
  angular = turn.angular;
  const_cast<btVector3&>(body.getInterpolationLinearVelocity()) = linear;
  const_cast<btVector3&>(body.getInterpolationAngularVelocity()) = angular;
  from = to;
}

StepWorld::StepWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c) {
  // In place of the island manager Bullet made (which the world owns and
  // destroys through its virtual destructor).
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  m_islandManager = new (btAlignedAlloc(sizeof(IslandPass), 16)) IslandPass();
}

btScalar StepWorld::Keep(btScalar damping, btScalar step) {
  const btScalar base = btScalar(1) - damping;
  const uint64_t key = (uint64_t(Bits(base)) << 32) | Bits(step);
  for (int i = 0; i < powersKept_; ++i)
    if (power_[i].key == key) return power_[i].value;
  Power& p = power_[nextPower_];
  nextPower_ = (nextPower_ + 1) % kPowers;
  if (powersKept_ < kPowers) ++powersKept_;
  p = {key, btPow(base, step)};
  ++powers_;
  return p.value;
}

void StepWorld::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity().isZero() &&
        body->getAngularVelocity().isZero())
      continue;
    // As btRigidBody::applyDamping: each speed scaled in place by its power.
    const_cast<btVector3&>(body->getLinearVelocity()) *= Keep(body->getLinearDamping(), timeStep);
    const_cast<btVector3&>(body->getAngularVelocity()) *= Keep(body->getAngularDamping(), timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void StepWorld::createPredictiveContacts(btScalar timeStep) {
  releasePredictiveContacts();
  // Bullet's pass sets every body's hit fraction, and for an awake dynamic
  // body predicts its pose, which only a continuous-collision threshold
  // reads; a body with one takes Bullet's own pass, in its turn.
  const bool continuous = getDispatchInfo().m_useContinuous;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (continuous && body->getCcdSquareMotionThreshold() != 0)
      createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, timeStep);
    else
      body->setHitFraction(1.f);
  }
}

}  // namespace sd::physics_detail
