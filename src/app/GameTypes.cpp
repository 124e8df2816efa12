#include "app/GameTypes.h"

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
void RegisterGameTypes(sd::TypeRegistry& r) {
  sd::RegisterPlatformTypes(r);
  RegisterCoreTypes(r);
  RegisterUiTypes(r);
  RegisterAudioTypes(r);
  RegisterRunnerTypes(r);
  RegisterCameraTypes(r);
  RegisterLevelObjectTypes(r);
  RegisterToolTypes(r);
}

}  // namespace game
