#pragma once

namespace game {

// Registers the game state, the tables, the lifecycle, the level director and
// their small panels.
void RegisterCoreTypes();

}  // namespace game
