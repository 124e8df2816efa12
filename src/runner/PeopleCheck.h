#pragma once
// What `stackdash validate` checks of the people and crowd-finish pieces in
// any template: the people container under its runner with sound formation
// templates, people with the parts a knock-off needs, beach balls and their
// volumes, crowd volumes and their crowd players, the crowd remover and the
// crowd switch with a body to meet static crowds, the sea volume, and the
// score pad row with 20 scores and pad templates of three matching children.

#include <string>
#include <vector>

namespace sd {
class GameObject;
}

namespace game {

// Every broken rule under `root`, one reason each (naming the object).
std::vector<std::string> CheckPeople(const sd::GameObject& root);

// Registers the check with the template validator (once).
void RegisterPeopleCheck();

}  // namespace game
