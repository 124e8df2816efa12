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

// Every broken rule of the contract, one reason each; empty when sound.
std::vector<std::string> CheckLevelContract(const sd::GameObject& root);

// Registers the check with the template validator; called once, with the runner types.
void RegisterLevelContractCheck();

}  // namespace game
