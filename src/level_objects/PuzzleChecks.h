#pragma once
// What `stackdash validate` checks of the puzzle grid and the small objects in
// a template: a generator has a cell template that is a RoadCell tagged
// "EndCell", a side trigger knows its cell, side and collider, a puzzle root
// finds its generator and enclosure, wave spots sit under a wave node, and
// the small objects have the references their rules need.

#include <string>
#include <vector>

namespace sd {
class GameObject;
}

namespace game {

// Every broken rule under `root`, one reason each; empty when sound.
std::vector<std::string> CheckPuzzlePieces(const sd::GameObject& root);
// Registers the check with the template validator (once).
void RegisterPuzzleChecks();

}  // namespace game
