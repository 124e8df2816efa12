#pragma once
// The canvas's engine system: steps graphic fades (CrossFadeAlpha) in the
// animation phase by the frame time.

#include "platform/EngineSystem.h"

namespace sd {

class CanvasSystem : public EngineSystem {
 public:
  void OnAnimate(float dt) override;
};

}  // namespace sd
