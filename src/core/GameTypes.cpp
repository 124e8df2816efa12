#include "core/GameTypes.h"

#include "camera/CameraTypes.h"
#include "level_objects/LevelObjectTypes.h"
#include "platform/PlatformTypes.h"
#include "runner/RunnerTypes.h"

namespace game {

// One call per game folder, each declared in that folder.
void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  sd::RegisterPlatformTypes();
  RegisterRunnerTypes();
  RegisterCameraTypes();
  RegisterLevelObjectTypes();
}

}  // namespace game
