#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the HUD controller, its screens, messages, meters, progress
// displays and the tutorial hand.
void RegisterUiTypes(sd::TypeRegistry& r);

}  // namespace game
