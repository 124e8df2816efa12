/*
 * Advances graphic fades by the frame's dt in the animation phase.
 */
#include "platform/ui/CanvasSystem.h"

#include "platform/ui/Graphic.h"

namespace sd {

void CanvasSystem::OnAnimate(float dt) { Graphic::StepFades(dt); }

}  // namespace sd
