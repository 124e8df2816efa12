#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the pointer tools: the tap pad and loop drawing.
void RegisterToolTypes(sd::TypeRegistry& r);

}  // namespace game
