#pragma once
// Advances animators and crowd players in phase 4 of the frame, after
// routines and tweens.
//
// Animators are walked as one contiguous list of clocks. A looping state
// without events is stepped here without calling its animator; a track's
// pose is written, or held back until something reads it (see
// Transform::HoldPose), only when it is not already held. So a field of
// figures nobody looks at costs a time step per figure and frame.

#include <vector>

#include "platform/EngineSystem.h"
#include "platform/anim/Animator.h"
#include "platform/scene/Ref.h"

namespace sd {

class CrowdAnimationPlayer;

class AnimationSystem : public EngineSystem {
 public:
  AnimationSystem();
  ~AnimationSystem() override;

  // The running engine's animation system, or null.
  static AnimationSystem* Current();

  void OnAnimate(float dt) override;
  FrameProfile::Phase profilePhase() const override { return FrameProfile::kAnimators; }

  // Animators join on Awake and leave when they go; crowd players join on
  // Awake and drop out by themselves once removed.
  void Track(Animator& a);
  void Leave(Animator& a);
  void Track(CrowdAnimationPlayer& c);

  size_t animatorCount() const { return clocks_.size() - gone_; }

 private:
  friend class Animator;
  // One step of a looping state without events, exactly as Animator::Advance
  // would take it; false when the step is too long for the plain loop.
  static bool StepLoop(AnimClock& c, float dt);

  std::vector<AnimClock> clocks_;  // in the order the animators joined
  size_t gone_ = 0;                // clocks of animators that left
  std::vector<Ref<CrowdAnimationPlayer>> crowds_;
};

}  // namespace sd
