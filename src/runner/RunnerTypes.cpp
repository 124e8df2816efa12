/*
 * Makes the runner's and people's component types known to the type registry, then adds the two
 * template checks that go with them.
 */
#include "runner/RunnerTypes.h"

#include "core/LevelContract.h"
#include "platform/reflect/TypeRegistry.h"
#include "runner/CarPlayer.h"
#include "runner/DragDirCreate.h"
#include "runner/MoveablePlayer.h"
#include "runner/PeopleCheck.h"
#include "runner/PeopleTriggers.h"
#include "runner/RunnerTriggers.h"
#include "runner/SpreadCont.h"
#include "runner/StackCarrier.h"

namespace game {

void RegisterRunnerTypes(sd::TypeRegistry& r) {
  SD_REGISTER(r, CarPlayer, SlingController, CarTrigger, CarContPlayer, NormalTrigger, BrickBigger, BrickHitter,
              DragDirCreate);
  SD_REGISTER(r, BoxCarrierCont, EggCont);
  SD_REGISTER(r, MoveablePlayer, SpreadCont, FormPointCont, PickupCatcher, FoldTrigger, FrontTrigger);
  RegisterLevelContractCheck();
  // Registers itself only once, so a repeated call of this function does not add a second people
  // check.
  RegisterPeopleCheck();
}

}  // namespace game
