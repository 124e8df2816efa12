#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"

namespace sd {
namespace {
// The same snap as Animator::Advance: the two must step a loop alike.
constexpr float kSnap = 1e-5f;
}  // namespace

AnimationSystem::AnimationSystem() { InstallAnimPoseHook(); }

AnimationSystem::~AnimationSystem() {
  // Animators that outlive the system keep their clocks themselves.
  for (AnimClock& c : clocks_)
    if (Animator* a = c.owner) {
      a->own_ = c;
      a->system_ = nullptr;
    }
}

AnimationSystem* AnimationSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<AnimationSystem>() : nullptr;
}

void AnimationSystem::Track(Animator& a) {
  if (a.system_) return;
  a.own_.owner = &a;
  clocks_.push_back(a.own_);
  a.system_ = this;
  a.clock_ = static_cast<uint32_t>(clocks_.size() - 1);
}

void AnimationSystem::Leave(Animator& a) {
  AnimClock& c = clocks_[a.clock_];
  a.own_ = c;
  c = AnimClock{};  // dropped by the next pass
  a.system_ = nullptr;
}

void AnimationSystem::Track(CrowdAnimationPlayer& c) { crowds_.emplace_back(&c); }

bool AnimationSystem::StepLoop(AnimClock& c, float dt) {
  const float length = c.state->length;
  float step = dt * c.rate;
  if (step > 64 * length) return false;
  float t = c.time;
  while (step > 0) {
    const float segEnd = t + step;
    if (segEnd < length - kSnap) {
      t = segEnd;
      break;
    }
    step -= length - t;
    if (step < kSnap) step = 0;
    t = 0;
    ++c.loops;
  }
  c.time = t;
  return true;
}

void AnimationSystem::OnAnimate(float dt) {
  std::erase_if(crowds_, [](const Ref<CrowdAnimationPlayer>& r) { return !r; });
  // One pass that also drops the clocks of animators that are gone. By
  // index: an animation event may create objects whose animators join (they
  // advance this frame), and the list may grow under a reference.
  size_t kept = 0;
  for (size_t i = 0; i < clocks_.size(); ++i) {
    if (!clocks_[i].owner) continue;
    if (kept != i) {
      clocks_[kept] = clocks_[i];
      clocks_[kept].owner->clock_ = static_cast<uint32_t>(kept);
    }
    AnimClock& c = clocks_[kept++];
    if (!c.running || !c.state) continue;
    if (c.simple) {
      // Most frames stay inside the pass: the first turn of StepLoop's loop.
      const float next = c.time + dt * c.rate;
      const bool stepped = next < c.state->length - kSnap ? (c.time = next, true) : StepLoop(c, dt);
      if (stepped) {
        if (c.held != c.holdable) c.owner->Place(c);
        continue;
      }
    }
    Animator* a = c.owner;
    Scene::Guard(*a, "Animator", [&] { a->Advance(dt); });
  }
  clocks_.resize(kept);
  for (const Ref<CrowdAnimationPlayer>& r : crowds_)
    if (CrowdAnimationPlayer* c = r.get(); c && c->isActiveAndEnabled()) c->Advance(dt);
}

}  // namespace sd
