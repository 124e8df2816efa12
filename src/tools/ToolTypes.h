#pragma once

namespace game {

// Registers the pointer tools: the tap pad and loop drawing.
void RegisterToolTypes();

}  // namespace game
