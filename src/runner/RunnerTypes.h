#pragma once

namespace game {

// Registers the runner's components (CarPlayer, its triggers, the drag pad)
// and the runner's level contract check with the template validator.
void RegisterRunnerTypes();

}  // namespace game
