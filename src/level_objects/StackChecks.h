#pragma once
// What `stackdash validate` checks of the letter stack's pieces in a
// template: every volume the runner reacts to by tag or name has its level
// object's component on its parent (and the fields that component needs),
// road cells have the colour materials and letters their ids index, and block
// carriers have a block template and a top block.

#include <string>
#include <vector>

namespace sd {
class GameObject;
}

namespace game {

// Every broken rule under `root`, one reason each; empty when sound.
std::vector<std::string> CheckStackPieces(const sd::GameObject& root);

// Registers the check with the template validator (once).
void RegisterStackChecks();

}  // namespace game
