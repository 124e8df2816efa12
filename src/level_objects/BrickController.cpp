#include "level_objects/BrickController.h"

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void BrickController::Describe(sd::TypeBuilder<BrickController>& t) {
  t.Field("rb", &BrickController::rb);
  t.Op("HitBrick", &BrickController::HitBrick);
}

void BrickController::HitBrick() {
  if (!rb) return;
  rb->isKinematic = false;
  rb->WakeUp();
}

}  // namespace game
