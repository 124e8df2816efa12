#include "platform/physics/PhysicsTypes.h"

#include "platform/physics/Collider.h"
#include "platform/reflect/FieldCheck.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"

namespace sd {

namespace {
const char* NotNegative(float v) { return v < 0 ? "cannot be negative" : nullptr; }
}  // namespace

void RegisterPhysicsTypes() {
  TypeRegistry& r = TypeRegistry::Get();
  r.Register<Collider>("Collider");
  TypeInfo& box = r.Register<BoxCollider, Collider>("BoxCollider");
  CheckField(box, "size", &BoxCollider::size,
             [](Vec3 s) { return s.x < 0 || s.y < 0 || s.z < 0 ? "a box's size cannot be negative" : nullptr; });
  TypeInfo& sphere = r.Register<SphereCollider, Collider>("SphereCollider");
  CheckField(sphere, "radius", &SphereCollider::radius, NotNegative);
  TypeInfo& capsule = r.Register<CapsuleCollider, Collider>("CapsuleCollider");
  CheckField(capsule, "radius", &CapsuleCollider::radius, NotNegative);
  CheckField(capsule, "height", &CapsuleCollider::height, NotNegative);

  TypeInfo& body = r.Register<Rigidbody>("Rigidbody");
  CheckField(body, "mass", &Rigidbody::mass, [](float m) { return m > 0 ? nullptr : "a body's mass must be above 0"; });
  CheckField(body, "drag", &Rigidbody::drag, NotNegative);
  CheckField(body, "angularDrag", &Rigidbody::angularDrag, NotNegative);

  TypeInfo& joint = r.Register<Joint>("Joint");
  CheckField(joint, "breakForce", &Joint::breakForce, NotNegative);
  CheckField(joint, "breakTorque", &Joint::breakTorque, NotNegative);
  TypeInfo& spring = r.Register<SpringJoint, Joint>("SpringJoint");
  CheckField(spring, "spring", &SpringJoint::spring, NotNegative);
  CheckField(spring, "damper", &SpringJoint::damper, NotNegative);
  r.Register<FixedJoint, Joint>("FixedJoint");
}

}  // namespace sd
