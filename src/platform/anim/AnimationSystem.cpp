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
  for (CrowdAnimationPlayer* c : crowds_) {
    CatchUp(*c);
    c->system_ = nullptr;
  }
  // Animators that outlive the system keep their clocks themselves.
  for (AnimClock& c : clocks_)
    if (Animator* a = c.owner) {
      CatchUp(c, steps_);
      a->OwnClock() = c;
      a->system_ = nullptr;
    }
}

AnimationSystem* AnimationSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<AnimationSystem>() : nullptr;
}

void AnimationSystem::Track(Animator& a) {
  if (a.system_) return;
  // The clock it kept so far moves into the list.
  AnimClock c = a.own_ ? *a.own_ : AnimClock{};
  a.own_.reset();
  c.owner = &a;
  c.steps = steps_;
  c.listed = false;
  // Grown by half, not doubled: a field of thousands of animators joins in
  // one frame, and the list's slack is part of that frame's peak.
  if (clocks_.size() == clocks_.capacity()) clocks_.reserve(std::max<size_t>(16, clocks_.capacity() * 3 / 2));
  clocks_.push_back(c);
  a.system_ = this;
  a.clock_ = static_cast<uint32_t>(clocks_.size() - 1);
  Touched(a.clock_);
}

void AnimationSystem::Leave(Animator& a) {
  // Not brought up to date: the animator is going, and nothing reads it again.
  AnimClock& c = clocks_[a.clock_];
  const bool listed = c.listed;
  c = AnimClock{};  // dropped by a pass or by the next compaction
  c.listed = listed;
  a.system_ = nullptr;
  ++gone_;
}

void AnimationSystem::Track(CrowdAnimationPlayer& c) {
  if (c.system_) return;
  c.system_ = this;
  c.passes_ = steps_;  // it runs from the next pass on
  c.slot_ = static_cast<uint32_t>(crowds_.size());
  crowds_.push_back(&c);
}

void AnimationSystem::Leave(CrowdAnimationPlayer& c) {
  if (c.system_ != this) return;
  CatchUp(c);  // it stops where the passes so far took it
  CrowdAnimationPlayer* last = crowds_.back();
  crowds_[c.slot_] = last;
  last->slot_ = c.slot_;
  crowds_.pop_back();
  c.system_ = nullptr;
}

void AnimationSystem::CatchUp(const CrowdAnimationPlayer& c) const {
  // Its pace and animation hold between the passes it missed: whatever
  // changes them brings it up to date first.
  if (c.playing_ >= 0 && c.speed_ > 0)
    for (uint32_t n = c.passes_; n < steps_; ++n) c.time_ += dt_ * c.speed_;
  c.passes_ = steps_;
}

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

void AnimationSystem::CatchUp(AnimClock& c, uint32_t due) const {
  // Only a clock that just counts time is ever behind: the frames it missed
  // (up to where it stopped, if it has) are taken one by one, each as its
  // pass would have taken it.
  const uint32_t end = c.running ? due : std::min(due, c.stopAt);
  if (c.state && c.simple)
    for (uint32_t n = c.steps; n < end; ++n) StepLoop(c, dt_);
  c.steps = due;
}

void AnimationSystem::SyncAll() {
  for (uint32_t i = 0; i < clocks_.size(); ++i)
    if (clocks_[i].owner) Touched(i);
}

void AnimationSystem::Compact() {
  std::vector<uint32_t> moved(clocks_.size(), UINT32_MAX);
  size_t kept = 0;
  for (size_t i = 0; i < clocks_.size(); ++i) {
    if (!clocks_[i].owner) continue;
    if (kept != i) {
      clocks_[kept] = clocks_[i];
      clocks_[kept].owner->clock_ = static_cast<uint32_t>(kept);
    }
    moved[i] = static_cast<uint32_t>(kept++);
  }
  clocks_.resize(kept);
  gone_ = 0;
  size_t n = 0;
  for (uint32_t i : listed_)
    if (moved[i] != UINT32_MAX) listed_[n++] = moved[i];
  listed_.resize(n);
}

bool AnimationSystem::Visit(uint32_t i, float dt) {
  AnimClock& c = clocks_[i];
  if (!c.owner) return false;
  if (c.steps < steps_) CatchUp(c, steps_);
  c.steps = steps_ + 1;
  if (!c.running || !c.state) return false;
  if (c.simple) {
    // Most frames stay inside the pass: the first turn of StepLoop's loop.
    const float next = c.time + dt * c.rate;
    const bool stepped = next < c.state->length - kSnap ? (c.time = next, true) : StepLoop(c, dt);
    if (stepped) {
      if (c.held == c.holdable) return false;  // it only counts time now
      c.owner->Place(c);
      const AnimClock& after = clocks_[i];
      return after.owner && after.held != after.holdable;
    }
  }
  Animator* a = c.owner;
  Scene::Guard(*a, "Animator", [&] { a->Advance(dt); });
  return clocks_[i].owner != nullptr;  // an event may have removed it
}

void AnimationSystem::OnAnimate(float dt) {
  if (dt != dt_) {
    // Clocks left out of the passes step by the old frame step up to here.
    SyncAll();
    for (CrowdAnimationPlayer* c : crowds_) CatchUp(*c);
    dt_ = dt;
  }
  // The clocks listed since the last pass join its list, in order.
  if (!woken_.empty()) {
    std::sort(woken_.begin(), woken_.end());
    const size_t before = listed_.size();
    listed_.insert(listed_.end(), woken_.begin(), woken_.end());
    std::inplace_merge(listed_.begin(), listed_.begin() + static_cast<std::ptrdiff_t>(before), listed_.end());
    woken_.clear();
  }
  if (gone_ >= 64 && gone_ * 2 >= clocks_.size()) Compact();

  // In the order the animators joined. By index: an animation event may
  // create objects whose animators join (they advance this frame), or change
  // a clock the pass has not come to yet (it is visited this frame too).
  next_.clear();
  size_t k = 0;
  for (;;) {
    uint32_t i = k < listed_.size() ? listed_[k] : UINT32_MAX;
    // Clocks woken during this pass beyond the one it is at come in order
    // (those before it wait for the next pass).
    size_t w = woken_.size();
    for (size_t j = 0; j < woken_.size(); ++j)
      if (woken_[j] > passAt_ && woken_[j] < i) {
        i = woken_[j];
        w = j;
      }
    if (i == UINT32_MAX) break;
    if (w < woken_.size()) {
      woken_[w] = woken_.back();
      woken_.pop_back();
    } else {
      ++k;
    }
    passing_ = true;
    passAt_ = i;
    if (Visit(i, dt))
      next_.push_back(i);
    else
      clocks_[i].listed = false;
  }
  passing_ = false;
  ++steps_;
  listed_.swap(next_);
}

}  // namespace sd
