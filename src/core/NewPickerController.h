#pragma once
// NewPickerController: the start gauge. Its needle turns when the player
// presses the drag pad, and the gauge slides off the screen when the level
// ends or restarts; nothing moves it back during the run.

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace game {

class NewPickerController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> circle;  // the needle that turns
  sd::Vec3 rotatePos{0, 0, -149};  // local rotation the needle turns to
  sd::Routine arrowRoteRout;
  float accelTime = 5;

  static void Describe(sd::TypeBuilder<NewPickerController>& t);
  void Awake() override;

  void StartPicker();
  void MoveOff();

 private:
  sd::Routine ArrowRoteForward();
};

}  // namespace game
