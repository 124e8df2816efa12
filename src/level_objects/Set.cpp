/*
 * Awake remembers the world pose and the body, if there is one, for ResetSet to use later.
 */
#include "level_objects/Set.h"

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void Set::Describe(sd::TypeBuilder<Set>& t) { SD_OPS(t, ResetSet); }

void Set::Awake() {
  origPos = transform().position();
  origRote = transform().eulerAngles();
  rb = GetComponent<sd::Rigidbody>();
}

void Set::ResetSet() {
  if (rb) {
    // Old motion is cleared as well as the pose, or the body would carry its speed on from the
    // restored place.
    rb->SetVelocity({0, 0, 0});
    rb->SetAngularVelocity({0, 0, 0});
  }
  transform().SetPositionAndRotation(origPos, sd::math::Euler(origRote));
  if (rb) rb->isKinematic = false;
}

}  // namespace game
