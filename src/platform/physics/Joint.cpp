/*
 * Gives a joint its body and takes the joint in and out of the physics world as it is enabled and
 * disabled.
 */
#include "platform/physics/Joint.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

void Joint::Awake() {
  if (GetComponent<Rigidbody>()) return;
  // Registered when possible, so that copies of this object keep the body.
  if (const TypeInfo* type = TypeRegistry::Get().Of<Rigidbody>())
    TypeRegistry::Get().AddComponent(gameObject(), *type);
  else
    gameObject().AddComponent<Rigidbody>();
}

void Joint::OnEnable() {
  // A broken joint is about to be removed, so enabling it must not bring it back into the world.
  if (broken_) return;
  PhysicsAccess::Join(*this);
}

void Joint::OnDisable() { PhysicsAccess::Leave(*this); }

void Joint::Describe(TypeBuilder<Joint>& t) {
  // broken_ is left out: it is state of the running joint, not a setting.
  SD_FIELDS(t, connectedBody, anchor, connectedAnchor, autoConfigureConnectedAnchor, breakForce, breakTorque,
            enableCollision);
}

void SpringJoint::Describe(TypeBuilder<SpringJoint>& t) { SD_FIELDS(t, spring, damper); }

void FixedJoint::Describe(TypeBuilder<FixedJoint>&) {}

}  // namespace sd
