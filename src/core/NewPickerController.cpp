#include "core/NewPickerController.h"

#include "platform/tween/Tween.h"

namespace game {

void NewPickerController::Describe(sd::TypeBuilder<NewPickerController>& t) {
  SD_FIELDS(t, circle, accelTime);
  SD_OPS(t, StartPicker, MoveOff);
}

void NewPickerController::Awake() { rotatePos = {0, 0, -149}; }

void NewPickerController::StartPicker() { arrowRoteRout = StartRoutine(ArrowRoteForward()); }

sd::Routine NewPickerController::ArrowRoteForward() {
  // A new rotate tween replaces the running one and starts from the needle's
  // present angle, so repeated presses still end at rotatePos.
  sd::Tween::RotateTo(circle, rotatePos).Local().Time(accelTime).Ease(sd::Ease::Linear).Loop(sd::Loop::None);
  co_return;
}

void NewPickerController::MoveOff() {
  sd::Tween::MoveTo(&gameObject()).Local().Y(1500).Time(0.7f).Ease(sd::Ease::Linear);
}

}  // namespace game
