#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CrowdAnimationPlayer.h"

namespace sd {

AnimationSystem* AnimationSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<AnimationSystem>() : nullptr;
}

void AnimationSystem::Track(Animator& a) { animators_.emplace_back(&a); }
void AnimationSystem::Track(CrowdAnimationPlayer& c) { crowds_.emplace_back(&c); }

void AnimationSystem::OnAnimate(float dt) {
  std::erase_if(crowds_, [](const Ref<CrowdAnimationPlayer>& r) { return !r; });
  // One pass that also drops animators that are gone. By index: an animation
  // event may create objects whose animators join (they advance this frame).
  size_t kept = 0;
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i].get();
    if (!a) continue;
    if (kept != i) animators_[kept] = animators_[i];
    ++kept;
    if (a->isActiveAndEnabled()) Scene::Guard(*a, "Animator", [&] { a->Advance(dt); });
  }
  animators_.resize(kept);
  for (const Ref<CrowdAnimationPlayer>& r : crowds_)
    if (CrowdAnimationPlayer* c = r.get(); c && c->isActiveAndEnabled()) c->Advance(dt);
}

}  // namespace sd
