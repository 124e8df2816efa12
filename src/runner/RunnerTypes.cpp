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

namespace game {

void RegisterRunnerTypes() {
  sd::TypeRegistry& r = sd::TypeRegistry::Get();
  r.Register<CarPlayer>("CarPlayer");
  r.Register<SlingController>("SlingController");
  r.Register<CarTrigger>("CarTrigger");
  r.Register<CarContPlayer>("CarContPlayer");
  r.Register<NormalTrigger>("NormalTrigger");
  r.Register<BrickBigger>("BrickBigger");
  r.Register<BrickHitter>("BrickHitter");
  r.Register<DragDirCreate>("DragDirCreate");
  SD_REGISTER(r, MoveablePlayer, SpreadCont, FormPointCont, PickupCatcher, FoldTrigger, FrontTrigger);
  RegisterLevelContractCheck();
  RegisterPeopleCheck();
}

}  // namespace game
