#pragma once
// The small one-behaviour level objects: the bucket, wave lines, roll strip,
// resettable object, trolley block, scissors, turning objects and wheels, the
// wandering target, the stretch test, the chain cutter and the physics rate.

namespace sd {
class TypeRegistry;
}

namespace game {

void RegisterSmallObjectTypes(sd::TypeRegistry& r);

// Registers what `stackdash validate` checks of those objects (once).
void RegisterSmallObjectChecks();

}  // namespace game
