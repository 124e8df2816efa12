// The runner's wheels: the winch pulls it back with its wheels spinning
// backward.
#include "level_objects/WheelsController.h"
#include "platform/reflect/TypeRegistry.h"
#include "runner/CarPlayer.h"

namespace game {

void CarPlayer::DescribeWheels(sd::TypeBuilder<CarPlayer>& t) { SD_FIELDS(t, wheelsCont); }

void CarPlayer::SpinWheelsBack() {
  if (WheelsController* w = wheelsCont.get()) w->SetWheelsAngle(-45);
}

}  // namespace game
