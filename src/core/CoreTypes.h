#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the game state, the tables, the lifecycle, the level director and
// their small panels.
void RegisterCoreTypes(sd::TypeRegistry& r);

}  // namespace game
