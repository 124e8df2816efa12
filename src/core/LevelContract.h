#pragma once
// The level template contract: the root carries LevelData; child 1 carries
// KeyArea; KeyArea's child 0 is the player's runner, an object named
// "CarPlayer" with a CarPlayer; children 1 and 2 are the start and the finish
// (child 3, the second runner, is optional). `stackdash validate` runs this
// check on every template whose root carries LevelData.

#include <string>
#include <vector>

namespace sd {
class GameObject;
}

namespace game {

class KeyArea;

// The parts of a level template (or of its copy), found by child order. The
// KeyArea's children are read only when child 1 of the root carries KeyArea;
// a missing part is null.
struct LevelLayout {
  sd::GameObject* hub = nullptr;           // child 1 of the root
  KeyArea* keyArea = nullptr;              // on the hub
  sd::GameObject* runner = nullptr;        // KeyArea's child 0, "CarPlayer"
  sd::GameObject* start = nullptr;         // child 1
  sd::GameObject* finish = nullptr;        // child 2
  sd::GameObject* secondRunner = nullptr;  // child 3, optional
};
LevelLayout ReadLevelLayout(const sd::GameObject& root);

// Every broken rule of the contract, one reason each; empty when sound.
std::vector<std::string> CheckLevelContract(const sd::GameObject& root);

// Registers the check with the template validator; called once, with the runner types.
void RegisterLevelContractCheck();

}  // namespace game
