#include "camera/CameraTypes.h"

#include "camera/CameraFollow.h"
#include "camera/LookAtController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterCameraTypes() {
  sd::TypeRegistry& r = sd::TypeRegistry::Get();
  r.Register<CameraFollow>("CameraFollow");
  r.Register<LookAtController>("LookAtController");
}

}  // namespace game
