#pragma once
// Joints between a body and a connected body (or a fixed point in the world
// when none is connected). A joint needs a Rigidbody on its own object; one is
// added when missing.
//
// A joint whose break force is exceeded breaks during the next physics step and
// is removed from its object; a break force of 0 breaks it on the next step
// whatever the load. Each component on the object may take the operation
// "OnJointBreak" (one float: the break force) to hear of it.

#include <limits>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct JointEntry;
}

class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;  // null: the joint holds to the world
  Vec3 anchor{0};                // in the own object's local space
  // In the connected body's local space (world space without one). Filled in
  // when the joint is made while autoConfigureConnectedAnchor is on, so that
  // the two anchors start at the same place.
  Vec3 connectedAnchor{0};
  bool autoConfigureConnectedAnchor = true;
  float breakForce = std::numeric_limits<float>::infinity();
  float breakTorque = std::numeric_limits<float>::infinity();
  bool enableCollision = false;  // let the two bodies collide with each other

  // True once the joint has broken (it is then being removed).
  bool broken() const { return broken_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Joint>& t);

 protected:
  Joint() = default;  // a joint is a SpringJoint or a FixedJoint

 private:
  friend class PhysicsWorld;
  bool broken_ = false;
  physics_detail::JointEntry* entry_ = nullptr;
};

// Pulls the two anchors together with a spring of stiffness `spring` (force
// per unit of distance) and damping `damper`.
class SpringJoint : public Joint {
 public:
  float spring = 10.0f;
  float damper = 0.2f;
  static void Describe(TypeBuilder<SpringJoint>& t);
};

// Holds the two bodies in the pose they had when the joint was made.
class FixedJoint : public Joint {
 public:
  static void Describe(TypeBuilder<FixedJoint>& t);
};

}  // namespace sd
