#pragma once

namespace game {

// Registers CameraFollow and LookAtController.
void RegisterCameraTypes();

}  // namespace game
