#pragma once
// Advances animators in phase 4 of the frame, after routines and tweens,
// and counts the passes by which crowd players' time moves on.
//
// Animators keep their clocks in one contiguous list, in the order they
// joined. A pass visits, in that order, only the clocks that have work this
// frame: a state with events or without a loop, a pose to write or to hold
// back (see Transform::HoldPose), a clock just changed. A looping state
// without events whose poses are all held back only counts time; its clock
// is left out of the passes and brought up to date, one frame's step at a
// time exactly as the passes would have taken them, when anything reads or
// changes it. So a field of figures nobody looks at costs nothing per frame.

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

  // Animators join on Awake and leave when they go; crowd players run while
  // they are enabled on an active object (OnEnable to OnDisable).
  void Track(Animator& a);
  void Leave(Animator& a);
  void Track(CrowdAnimationPlayer& c);
  void Leave(CrowdAnimationPlayer& c);
  // A crowd player's time brought up to date: each pass since it was last
  // added the frame step times its speed (when it plays at a pace above 0).
  void CatchUp(const CrowdAnimationPlayer& c) const;

  size_t animatorCount() const { return clocks_.size() - gone_; }
  // How many clocks the next pass visits (the others only count time).
  size_t listedCount() const { return listed_.size() + woken_.size(); }

 private:
  friend class Animator;
  // One step of a looping state without events, exactly as Animator::Advance
  // would take it; false when the step is too long for the plain loop.
  static bool StepLoop(AnimClock& c, float dt);

  // Clock i brought up to date: through this pass too when the pass has
  // already visited it (or is visiting it).
  uint32_t Due(uint32_t i) const { return passing_ && i <= passAt_ ? steps_ + 1 : steps_; }
  AnimClock& Synced(uint32_t i) {
    AnimClock& c = clocks_[i];
    if (const uint32_t due = Due(i); c.steps < due) CatchUp(c, due);
    return c;
  }
  // Stops clock i where it is now, without bringing it up to date.
  void Stop(uint32_t i) {
    AnimClock& c = clocks_[i];
    if (!c.running) return;
    c.stopAt = Due(i);
    c.running = false;
  }
  // The same, and visited from the next pass on (this pass, when it has not
  // come to it yet).
  AnimClock& Touched(uint32_t i) {
    AnimClock& c = Synced(i);
    if (!c.listed) {
      c.listed = true;
      woken_.push_back(i);
    }
    return c;
  }
  void CatchUp(AnimClock& c, uint32_t due) const;
  // Every clock up to date and listed (before the frame's step changes).
  void SyncAll();
  // Drops the clocks of animators that left, keeping the order.
  void Compact();
  // Visits clock i in this pass; whether the next pass visits it too.
  bool Visit(uint32_t i, float dt);

  std::vector<AnimClock> clocks_;  // in the order the animators joined
  size_t gone_ = 0;                // clocks of animators that left
  std::vector<uint32_t> listed_;   // clocks the next pass visits, by index
  std::vector<uint32_t> woken_;    // clocks listed since, in no order
  std::vector<uint32_t> next_;     // the pass's list for the pass after it
  uint32_t steps_ = 0;             // passes taken
  uint32_t passAt_ = 0;            // the clock the pass is visiting
  bool passing_ = false;
  float dt_ = 0;  // the frame step of the passes so far (a clock that is not visited steps by it)
  // The crowd players that run, in no order: each keeps only its own time,
  // counted by the passes (steps_) at the frame step (dt_).
  std::vector<CrowdAnimationPlayer*> crowds_;
};

}  // namespace sd
