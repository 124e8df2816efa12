#include "core/GameTypes.h"

#include "audio/AudioTypes.h"
#include "camera/CameraTypes.h"
#include "core/CoreTypes.h"
#include "level_objects/LevelObjectTypes.h"
#include "platform/PlatformTypes.h"
#include "runner/RunnerTypes.h"
#include "tools/ToolTypes.h"
#include "ui/UiTypes.h"

namespace game {

// One call per game folder, each declared in that folder.
void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  sd::RegisterPlatformTypes();
  RegisterCoreTypes();
  RegisterUiTypes();
  RegisterAudioTypes();
  RegisterRunnerTypes();
  RegisterCameraTypes();
  RegisterLevelObjectTypes();
  RegisterToolTypes();
}

}  // namespace game
