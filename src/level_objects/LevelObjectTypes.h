#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the level objects' components.
void RegisterLevelObjectTypes(sd::TypeRegistry& r);

}  // namespace game
