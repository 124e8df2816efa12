/*
 * Writes the same rotation vector into the Rotate of each assigned wheel, replacing all three
 * components, so y and z values set there earlier are lost.
 */
#include "level_objects/WheelsController.h"

#include "level_objects/Rotate.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void WheelsController::Describe(sd::TypeBuilder<WheelsController>& t) {
  SD_FIELDS(t, wheelLF, wheelRF, wheelLR, wheelRR);
  SD_OPS(t, SetWheelsAngle);
}

void WheelsController::SetWheelsAngle(float degreesPerSecond) {
  for (const sd::Ref<Rotate>& w : {wheelLF, wheelRF, wheelLR, wheelRR})
    if (Rotate* r = w.get()) r->rotation = {degreesPerSecond, 0, 0};
}

}  // namespace game
