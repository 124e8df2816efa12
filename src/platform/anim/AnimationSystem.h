#pragma once
// Advances animators and crowd players in phase 4 of the frame, after
// routines and tweens.

#include <vector>

#include "platform/EngineSystem.h"
#include "platform/scene/Ref.h"

namespace sd {

class Animator;
class CrowdAnimationPlayer;

class AnimationSystem : public EngineSystem {
 public:
  // The running engine's animation system, or null.
  static AnimationSystem* Current();

  void OnAnimate(float dt) override;
  FrameProfile::Phase profilePhase() const override { return FrameProfile::kAnimators; }

  // Components join on Awake; removed ones drop out by themselves.
  void Track(Animator& a);
  void Track(CrowdAnimationPlayer& c);

 private:
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<CrowdAnimationPlayer>> crowds_;
};

}  // namespace sd
