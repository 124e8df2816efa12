/*
 * Puts the two camera component types into the registry when the game starts.
 */
#include "camera/CameraTypes.h"

#include "camera/CameraFollow.h"
#include "camera/LookAtController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterCameraTypes(sd::TypeRegistry& r) { SD_REGISTER(r, CameraFollow, LookAtController); }

}  // namespace game
