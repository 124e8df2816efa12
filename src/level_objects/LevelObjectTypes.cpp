#include "level_objects/LevelObjectTypes.h"

#include "level_objects/BrickController.h"
#include "level_objects/PotController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterLevelObjectTypes(sd::TypeRegistry& r) {
  SD_REGISTER(r, BrickController, PotController);
}

}  // namespace game
