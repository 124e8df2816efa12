/*
 * Puts the physics components in the type registry and ties limits to some of their fields. Each
 * base type is registered ahead of the types derived from it. A check is a small function that
 * gets the field's value and returns null when it is acceptable or the message to report when it
 * is not.
 */
#include "platform/physics/PhysicsTypes.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TriggerEvents.h"
#include "platform/reflect/FieldCheck.h"

namespace sd {

namespace {
// Shared by the fields where zero is a valid setting, such as no drag; only values below it are
// refused.
const char* NotNegative(float v) { return v < 0 ? "cannot be negative" : nullptr; }
}  // namespace

void RegisterPhysicsTypes(TypeRegistry& r) {
  SD_REGISTER(r, Collider);
  TypeInfo& box = SD_REGISTER_DERIVED(r, BoxCollider, Collider);
  CheckField(box, "size", &BoxCollider::size,
             [](Vec3 s) { return s.x < 0 || s.y < 0 || s.z < 0 ? "a box's size cannot be negative" : nullptr; });
  TypeInfo& sphere = SD_REGISTER_DERIVED(r, SphereCollider, Collider);
  CheckField(sphere, "radius", &SphereCollider::radius, NotNegative);
  TypeInfo& capsule = SD_REGISTER_DERIVED(r, CapsuleCollider, Collider);
  CheckField(capsule, "radius", &CapsuleCollider::radius, NotNegative);
  CheckField(capsule, "height", &CapsuleCollider::height, NotNegative);

  TypeInfo& body = SD_REGISTER_TYPE(r, Rigidbody);
  // Stricter than the other checks: zero is refused too, since Bullet takes a mass of 0 to mean a
  // static body. Written as m > 0, the test also turns down NaN.
  CheckField(body, "mass", &Rigidbody::mass, [](float m) { return m > 0 ? nullptr : "a body's mass must be above 0"; });
  CheckField(body, "drag", &Rigidbody::drag, NotNegative);
  CheckField(body, "angularDrag", &Rigidbody::angularDrag, NotNegative);

  TypeInfo& joint = SD_REGISTER_TYPE(r, Joint);
  CheckField(joint, "breakForce", &Joint::breakForce, NotNegative);
  CheckField(joint, "breakTorque", &Joint::breakTorque, NotNegative);
  TypeInfo& spring = SD_REGISTER_DERIVED(r, SpringJoint, Joint);
  CheckField(spring, "spring", &SpringJoint::spring, NotNegative);
  CheckField(spring, "damper", &SpringJoint::damper, NotNegative);
  SD_REGISTER_DERIVED(r, FixedJoint, Joint);
  SD_REGISTER(r, TriggerEvents);
}

}  // namespace sd
