#pragma once
// The path system: advances every enabled path follower once per frame,
// after the Update hooks (in the order the followers were enabled).

#include <vector>

#include "platform/EngineSystem.h"
#include "platform/scene/Ref.h"

namespace sd {

class PathFollower;

class PathSystem : public EngineSystem {
 public:
  // The path system of the running engine, or null.
  static PathSystem* Current();

  void OnAfterUpdate(float dt) override;

  // Followers join while enabled; followerCount is how many have.
  void Add(PathFollower& f);
  void Remove(PathFollower& f);
  size_t followerCount() const { return followers_.size(); }

 private:
  std::vector<Ref<PathFollower>> followers_;
  std::vector<Ref<PathFollower>> pass_;  // the frame's snapshot of them (its room is kept)
};

}  // namespace sd
