#pragma once

namespace sd {

class TypeRegistry;

// Registers Animator and CrowdAnimationPlayer.
void RegisterAnimTypes(TypeRegistry& r);

}  // namespace sd
