#pragma once
// The Bullet constraint behind a SpringJoint: three spring rows along the
// axes of the first body's frame, pulling the two anchors together (rest
// length zero), and nothing on the rotations, which stay free.
//
// It works each row out as Bullet's 6-DOF spring (btGeneric6DofSpring2Constraint)
// does for a joint whose six axes are free and whose three linear axes carry
// a spring at equilibrium 0 -- the same numbers, in the same order, so a
// joint behaves exactly as it did on that constraint -- without that
// constraint's per-step work for what a spring joint never has: no limits,
// no motors, no angular rows, no Euler angles, and the frames set up once.
// Not for game code: it brings in Bullet.

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMatrix3x3.h>

namespace sd::physics_detail {

ATTRIBUTE_ALIGNED16(class) LinearSpring : public btTypedConstraint {
 public:
  BT_DECLARE_ALIGNED_ALLOCATOR();

  // Frames as for btGeneric6DofSpring2Constraint: each body's anchor frame in
  // its own local space (B: the fixed body when it holds to the world).
  LinearSpring(btRigidBody & a, btRigidBody & b, const btTransform& frameA, const btTransform& frameB);

  // Stiffness (force per unit of distance) and damping (force per unit of
  // speed) on all three axes, never below 0.
  void SetSpring(btScalar stiffness, btScalar damping);
  btScalar stiffness() const { return stiffness_; }
  btScalar damping() const { return damping_; }
  // Moves the anchors within their bodies' frames (a body's centre moved).
  void ShiftFrames(const btVector3& byA, const btVector3& byB) {
    frameA_.getOrigin() += byA;
    frameB_.getOrigin() += byB;
  }

  // Whether a constraint is one of these (they alone have this type).
  static bool Is(const btTypedConstraint& c) { return c.getConstraintType() == MAX_CONSTRAINT_TYPE; }

  // What a step's rows are made from: the axes (the columns of A's anchor
  // frame in the world), how far B's anchor is from A's along them, each
  // anchor's offset from its body's centre and its speed, and the spring's
  // limited stiffness and damping for the pair's mass and the step.
  struct Pull {
    const btMatrix3x3* axes;
    btVector3 stretch, relA, relB, velA, velB;
    btScalar dt, mass, ks, kd;
  };
  Pull Prepare(btScalar fps);

  void getInfo1(btConstraintInfo1 * info) override;
  void getInfo2(btConstraintInfo2 * info) override;
  // No parameters to set: a spring row has no error reduction or mixing.
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  btTransform frameA_, frameB_;
  btScalar stiffness_ = 0, damping_ = 0;
  // Worked out again only when what they come from changes: A's frame in the
  // world and its inverse (for A's rotation), the pair's mass and the
  // spring's limited stiffness and damping (for the masses, the step and
  // the spring).
  bool framed_ = false, tuned_ = false;
  btMatrix3x3 turnA_, basisA_;
  btMatrix3x3 inverseA_;          // (the inverse of basisA_ ...
  btVector3 inverseColumnsA_[3];  // ... or its columns, for the SSE code)
  void Frame();                   // basisA_ and its inverse from turnA_
  btScalar invMassA_ = 0, invMassB_ = 0, fps_ = 0;
  btScalar mass_ = 0, ks_ = 0, kd_ = 0;
};

}  // namespace sd::physics_detail
