#include "level_objects/LevelObjectTypes.h"

#include "level_objects/BrickController.h"
#include "level_objects/EnemyGen.h"
#include "level_objects/Net.h"
#include "level_objects/PotController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterLevelObjectTypes() {
  sd::TypeRegistry& r = sd::TypeRegistry::Get();
  r.Register<BrickController>("BrickController");
  r.Register<PotController>("PotController");
  SD_REGISTER(r, Net, EnemyGen, Enemy, EnemyTrigger);
}

}  // namespace game
