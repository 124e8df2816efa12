#pragma once
// Bullet's dynamics world with its per-body passes of a step done by the
// world: the same bodies, the same arithmetic in the same order (Bullet's
// own calls for each body's numbers), less the work whose result nobody
// reads. Not for game code: it brings in Bullet.
//
//  - Damping: a body's speeds are scaled by (1 - damping) to the power of
//    the step each step; the power is the same as long as the damping and
//    the step are, so it is worked out once per pair of them.
//  - Predictive contacts: Bullet predicts each awake body's pose once more
//    before the contacts, only to compare the motion with the body's
//    continuous-collision threshold. A body without one (every body the
//    physics world makes) is given its hit fraction and nothing more; one
//    with a threshold takes Bullet's own pass.
//  - Islands: built by the world's island manager (physics/IslandPass.h).
//
// The bodies are those the world makes: without Bullet's "additional
// damping" (Bullet keeps that flag to itself, so a world that turns it on
// must not use this class).

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstdint>

#include "platform/physics/IslandPass.h"

namespace sd::physics_detail {

// What a kinematic body's last turn was worked out from, and what it gave.
struct KinematicTurn {
  uint32_t from[9] = {}, to[9] = {};  // the rotations' bits, row by row
  btScalar step = 0;
  btVector3 angular{0, 0, 0};
  bool set = false;
};

// Bullet's btRigidBody::saveKinematicState: a kinematic body's speeds from
// how it moved since its last saved pose, which it then takes as its new
// one. Its turn is taken from `turn` when its rotations are those the turn
// was worked out from (a platform that slides turns by nothing, the same
// nothing each step), else worked out as Bullet does and kept there.
void SaveKinematicState(btRigidBody& body, KinematicTurn& turn, btScalar step);

ATTRIBUTE_ALIGNED16(class) StepWorld : public btDiscreteDynamicsWorld {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();
  StepWorld(btDispatcher * d, btBroadphaseInterface * b, btConstraintSolver * s, btCollisionConfiguration * c);

  IslandPass& islandPass() { return *static_cast<IslandPass*>(m_islandManager); }
  // Powers worked out (for tests and benches: the rest were found again).
  long long powersWorkedOut() const { return powers_; }

 protected:
  // Bullet's damping and prediction of each dynamic body. A sleeping body
  // that stands still would keep its zero speeds, and its prediction is
  // read only once it moves, so it is left alone.
  void predictUnconstraintMotion(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;

  // The factor a speed keeps over a step of `step` for this damping, as
  // Bullet works it out: pow(1 - damping, step).
  btScalar Keep(btScalar damping, btScalar step);

 private:
  // The last few powers, by the bits of their base and exponent. A level
  // has a handful of dampings; any beyond are worked out again in turn.
  struct Power {
    uint64_t key = 0;  // the bits of the base, then of the exponent
    btScalar value = 0;
  };
  static constexpr int kPowers = 8;
  Power power_[kPowers];
  int powersKept_ = 0, nextPower_ = 0;
  long long powers_ = 0;
};

}  // namespace sd::physics_detail
