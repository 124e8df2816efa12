#include "level_objects/BrickController.h"

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void BrickController::Describe(sd::TypeBuilder<BrickController>& t) {
  SD_FIELDS(t, rb);
  SD_OPS(t, HitBrick);
}

void BrickController::HitBrick() {
  if (!rb) return;
  rb->isKinematic = false;
  rb->WakeUp();
}

}  // namespace game
