#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// Registers the runner's components (CarPlayer, its triggers, the drag pad)
// and the runner's level contract check with the template validator.
void RegisterRunnerTypes(sd::TypeRegistry& r);

}  // namespace game
