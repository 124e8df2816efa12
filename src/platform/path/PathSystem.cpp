/*
 * Keeps the list of enabled followers and advances them each frame from a copy, so the list may
 * change while handlers run. Followers enter and leave it through their own enable and disable
 * hooks.
 */
#include "platform/path/PathSystem.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/path/PathFollower.h"

namespace sd {

PathSystem* PathSystem::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<PathSystem>() : nullptr;
}

void PathSystem::OnAfterUpdate(float dt) {
  // A snapshot: trigger handlers may add, remove or disable followers.
  pass_.assign(followers_.begin(), followers_.end());
  for (const Ref<PathFollower>& r : pass_) {
    PathFollower* f = r.get();
    // Checked at its turn, since an earlier follower's handler may have disabled or destroyed this
    // one.
    if (!f || !f->isActiveAndEnabled()) continue;
    Scene::Guard(*f, "PathFollower", [&] { f->Advance(dt); });
  }
  std::erase_if(followers_, [](const Ref<PathFollower>& r) { return !r; });
}

void PathSystem::Add(PathFollower& f) {
  // Adding a follower twice must not advance it twice per frame.
  if (std::find(followers_.begin(), followers_.end(), Ref<PathFollower>(&f)) == followers_.end())
    followers_.emplace_back(&f);
}

void PathSystem::Remove(PathFollower& f) {
  std::erase_if(followers_, [&](const Ref<PathFollower>& r) { return r.get() == &f; });
}

}  // namespace sd
