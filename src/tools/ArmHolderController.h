#pragma once
// ArmHolderController: a piece of the runner's arm. The rig carries the
// current piece under its left home, hidden, mirroring the arm; at a barrier
// or at the end of a rail the piece is left in the level under the runner's
// parent and shown there.

#include "platform/scene/Component.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class CarPlayer;

class ArmHolderController : public sd::Component {
 public:
  // At a barrier: into the level, lowered by `dist` to the barrier top.
  void LetGo(CarPlayer& runner, float dist);
  // At the end of a rail: into the level where it is.
  void LetGoRail(CarPlayer& runner);

  static void Describe(sd::TypeBuilder<ArmHolderController>& t) {}

 private:
  void LeaveUnder(CarPlayer& runner);
};

}  // namespace game
