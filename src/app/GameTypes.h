#pragma once

namespace sd {
class TypeRegistry;
}

namespace game {

// The app's composition root: registers every component type of the engine
// layer and then of the game with `r`. Called once per process, at start-up.
void RegisterGameTypes(sd::TypeRegistry& r);

}  // namespace game
