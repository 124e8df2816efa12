#include "platform/physics/StepWorld.h"

#include <cstring>
#include <new>

namespace sd::physics_detail {

namespace {

uint32_t Bits(btScalar x) {
  uint32_t b = 0;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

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
  const uint32_t b = Bits(base), e = Bits(step);
  for (const Power& p : power_)
    if (p.set && p.base == b && p.exponent == e) return p.value;
  Power& p = power_[nextPower_];
  nextPower_ = (nextPower_ + 1) % kPowers;
  p = {b, e, btPow(base, step), true};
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
