#pragma once

#include <string>
#include <vector>

namespace sd {
class GameObject;
class TypeRegistry;
}  // namespace sd

namespace game {

// Registers the tools' components (pointer tools, rig, pen, shape capture)
// and the template checks of the rig and the pen.
void RegisterToolTypes(sd::TypeRegistry& r);

// Every broken rule of the rig and its level-side objects in a template
// (the rig's layout, laser groups, nets, dancer fields, laser zones); empty
// when sound. `validate` runs it on every template it loads.
std::vector<std::string> CheckRigContract(const sd::GameObject& root);

}  // namespace game
