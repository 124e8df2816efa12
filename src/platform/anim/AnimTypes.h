#pragma once

namespace sd {

// Registers Animator and CrowdAnimationPlayer.
void RegisterAnimTypes();

}  // namespace sd
