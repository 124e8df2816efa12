#include "tools/ArmHolderController.h"

#include "platform/services/Log.h"
#include "runner/CarPlayer.h"

namespace game {

void ArmHolderController::LeaveUnder(CarPlayer& runner) {
  gameObject().SetParent(runner.gameObject().parent(), true);
  // Carried pieces are hidden behind the arm they mirror; a piece left behind is seen.
  gameObject().SetActive(true);
}

void ArmHolderController::LetGo(CarPlayer& runner, float dist) {
  sd::Log("");
  LeaveUnder(runner);
  sd::Transform& t = transform();
  sd::Vec3 p = t.position();
  p.y -= dist;
  t.SetPosition(p);
}

void ArmHolderController::LetGoRail(CarPlayer& runner) {
  sd::Log("Let Go LetGoRail");
  LeaveUnder(runner);
}

}  // namespace game
