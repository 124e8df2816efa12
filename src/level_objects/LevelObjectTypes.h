#pragma once

namespace game {

// Registers the level objects' components.
void RegisterLevelObjectTypes();

}  // namespace game
