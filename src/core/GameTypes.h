#pragma once

namespace game {

// Registers every component type of the game with the type registry (after
// the engine layer's). Safe to call more than once.
void RegisterGameTypes();

}  // namespace game
