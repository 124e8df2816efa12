#pragma once

namespace game {

// Registers the HUD controller, its screens, messages, meters, progress
// displays and the tutorial hand.
void RegisterUiTypes();

}  // namespace game
