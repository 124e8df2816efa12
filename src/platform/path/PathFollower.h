#pragma once
// PathFollower: carries its object along a TrackPath at `followSpeed` world
// units per second while `follow` is on. Followers advance after the Update
// hooks of each frame, so an offset written by input or Update shows in the
// same frame. The object is put on the path's frame (forward along the
// tangent, up from the path's up) plus key 0 of the PathOffset on the same
// object (x sideways, y up).
//
// - A speed of 0 holds the object where it is (offsets still apply); a
//   negative speed moves it against its direction.
// - Reaching either end stops it there.
// - Crossing a trigger of its own `triggerGroup` invokes the trigger's binding
//   once per crossing (the binding may take the follower's object).
// - The path may be changed at run time; the progress is kept until Restart.

#include "platform/path/PathOffset.h"
#include "platform/path/TrackPath.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {

enum class PathDirection { Forward, Backward };
template <>
struct EnumNames<PathDirection> {
  static constexpr std::pair<const char*, int> items[] = {{"Forward", 0}, {"Backward", 1}};
};

class PathFollower : public Component {
 public:
  Ref<TrackPath> path;
  bool follow = false;
  float followSpeed = 0;  // world units per second
  PathDirection direction = PathDirection::Forward;
  int triggerGroup = 0;
  float startProgress = 0;    // where the object is put when the follower wakes
  bool applyRotation = true;  // also turn the object to the path's frame

  // 0..1 along the path.
  float progress() const { return static_cast<float>(progress_); }
  // Puts the follower at `progress` (0..1) at once; no trigger fires for the jump.
  void Restart(float progress = 0);
  void SetPath(TrackPath* p);
  void SetFollow(bool on) { follow = on; }
  void SetFollowSpeed(float s) { followSpeed = s; }
  void SetTriggerGroup(int g) { triggerGroup = g; }
  void SetDirection(PathDirection d) { direction = d; }

  // The path offset whose key 0 is applied (the one on the same object).
  PathOffset* offset() const;
  // The path point the follower is at, without the offset.
  PathSample sample() const;
  // True while the follower sits at the end it is heading for.
  bool atEnd() const;

  // Advances by dt seconds and places the object (the path system calls it).
  void Advance(float dt);
  // Places the object at the current progress.
  void Place();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<PathFollower>& t);

 private:
  void FireTriggers(const TrackPath& p, double from, double to, unsigned generation);

  double progress_ = 0;
  Ref<TrackPath> lastPath_;
  unsigned generation_ = 0;  // bumped by Restart and path changes
  bool registered_ = false;
};

}  // namespace sd
