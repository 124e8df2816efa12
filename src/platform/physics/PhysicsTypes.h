#pragma once

namespace sd {

class TypeRegistry;

// Registers the physics components (colliders, Rigidbody, joints) with the
// type registry, with the field checks that templates are validated against.
void RegisterPhysicsTypes(TypeRegistry& r);

}  // namespace sd
