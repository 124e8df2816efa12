#pragma once
// What `stackdash validate` checks of the pen and the shape capture parts in
// a template: each broken rule as one line naming the object's path.

#include <string>
#include <vector>

namespace sd {
class GameObject;
}

namespace game {

std::vector<std::string> CheckPenContract(const sd::GameObject& root);

}  // namespace game
