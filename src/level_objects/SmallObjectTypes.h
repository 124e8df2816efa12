#pragma once
// The small one-behaviour level objects: the bucket, wave lines, roll strip,
// resettable object, trolley block, scissors, turning objects and wheels, the
// wandering target, the stretch test, the chain cutter and the physics rate.

#include <string>
#include <vector>

namespace sd {
class GameObject;
class TypeRegistry;
}  // namespace sd

namespace game {

void RegisterSmallObjectTypes(sd::TypeRegistry& r);

// Every broken rule of those objects under `root`, one reason each; empty when sound.
std::vector<std::string> CheckSmallObjects(const sd::GameObject& root);

// Registers what `stackdash validate` checks of those objects (once).
void RegisterSmallObjectChecks();

}  // namespace game
