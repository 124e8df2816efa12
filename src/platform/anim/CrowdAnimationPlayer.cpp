/*
 * Keeps a crowd's animation index and time without a visit every frame: a change of pace or
 * animation first has the animation system settle the time, then alters it. Enabling joins the
 * current system's list if there is one; disabling or destruction leaves it.
 */
#include "platform/anim/CrowdAnimationPlayer.h"

#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

void CrowdAnimationPlayer::Settle() const {
  if (system_) system_->CatchUp(*this);
}

void CrowdAnimationPlayer::SetSpeed(float speed) {
  Settle();  // the steps so far were taken at the old pace
  speed_ = speed;
}

void CrowdAnimationPlayer::Play(int animationIndex) {
  // Without names in `animations`, every index from 0 up is accepted.
  if (animationIndex < 0 || (!animations.empty() && animationIndex >= int(animations.size()))) {
    LogWarning("CrowdAnimationPlayer on " + gameObject().path() + ": no animation " + std::to_string(animationIndex));
    return;
  }
  Settle();
  playing_ = animationIndex;
  time_ = 0;
}

void CrowdAnimationPlayer::Stop() {
  Settle();
  playing_ = -1;
  time_ = 0;
}

float CrowdAnimationPlayer::BobOffset() const {
  if (playing_ < 0 || cycleLength <= 0) return 0;
  // Later animations are the livelier ones: idle sways, a cheer jumps.
  const float amount = bobHeight * (playing_ == 0 ? 0.3f : 1.0f);
  // Rises from 0 to the full amount at half a cycle and falls back: with bobHeight 0.1,
  // cycleLength 1 and animation 1, time 0.25 gives 0.05 and time 0.5 gives 0.1.
  return amount * 0.5f * (1 - std::cos(2 * kPi * time() / cycleLength));
}

CrowdAnimationPlayer::~CrowdAnimationPlayer() {
  if (system_) system_->Leave(*this);
}

void CrowdAnimationPlayer::Awake() {
  // An animation started before waking is kept.
  if (defaultAnimation >= 0 && playing_ < 0) Play(defaultAnimation);
}

void CrowdAnimationPlayer::OnEnable() {
  if (AnimationSystem* sys = AnimationSystem::Current(); sys && !system_) sys->Track(*this);
}

void CrowdAnimationPlayer::OnDisable() {
  if (system_) system_->Leave(*this);
}

void CrowdAnimationPlayer::Describe(TypeBuilder<CrowdAnimationPlayer>& t) {
  SD_FIELDS(t, animations, defaultAnimation);
  t.Property("speed", &CrowdAnimationPlayer::speed, &CrowdAnimationPlayer::SetSpeed);
  SD_FIELDS(t, bobHeight, cycleLength);
  SD_OPS(t, Play);
}

}  // namespace sd
