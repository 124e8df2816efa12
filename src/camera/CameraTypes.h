#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers CameraFollow and LookAtController.
void RegisterCameraTypes(sd::TypeRegistry& r);

}  // namespace game
