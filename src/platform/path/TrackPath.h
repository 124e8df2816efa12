#pragma once
// TrackPath: a smooth spline through control points (local to the path's
// object), sampled by arc length so that distances and speeds along it are in
// world units. The path's frame at a point has its forward along the tangent
// and its up as close to the path object's up as the tangent allows, so a
// climbing stretch pitches what rides on it.
//
// Path triggers {percent, group, binding} fire for followers of their group
// when they cross the percent (see PathFollower).

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

// Which crossings fire a trigger: either way (the default), or only while
// travelling forward or backward along the path.
enum class PathTriggerDirection { Any, Forward, Backward };
template <>
struct EnumNames<PathTriggerDirection> {
  static constexpr std::pair<const char*, int> items[] = {{"Any", 0}, {"Forward", 1}, {"Backward", 2}};
};

struct PathTrigger {
  float percent = 0;  // 0..1 along the path
  int group = 0;
  EventBinding binding;
  PathTriggerDirection direction = PathTriggerDirection::Any;
  static void Describe(RecordBuilder<PathTrigger>& r);
};

// A point of the path with its frame.
struct PathSample {
  Vec3 position{0};
  Vec3 forward{0, 0, 1};
  Vec3 up{0, 1, 0};
  Vec3 right{1, 0, 0};
  Quat rotation{1, 0, 0, 0};
  float progress = 0;  // 0..1
  float distance = 0;  // world units from the start
};

class TrackPath : public Component {
 public:
  std::vector<Vec3> points;  // control points, local to the path's object; at least two
  std::vector<PathTrigger> triggers;

  // Length along the path in world units.
  float length() const;
  // At least two distinct points.
  bool valid() const;

  // The point and frame at a progress (0..1), at a distance along it, or just the position.
  PathSample Evaluate(float progress) const;
  PathSample EvaluateAtDistance(float distance) const;
  Vec3 EvaluatePosition(float progress) const { return Evaluate(progress).position; }
  // The progress of the point of the path nearest to `worldPoint`.
  float Project(Vec3 worldPoint) const;

  // Distance along the path to progress and back.
  float DistanceToProgress(float distance) const;
  float ProgressToDistance(float progress) const;

  // Replaces the control points.
  void SetPoints(std::vector<Vec3> p) { points = std::move(p); }

  // Reports a path that still has fewer than two distinct points.
  void Start() override;

  static void Describe(TypeBuilder<TrackPath>& t);

 private:
  struct Sample {
    int segment;  // spline segment
    float t;      // parameter within it
    float distance;
    Vec3 position;  // world
  };
  void Refresh() const;  // rebuilds the samples when the points or the object's pose changed
  Vec3 SplineLocal(int segment, float t) const;
  PathSample SampleAt(float distance) const;

  mutable std::vector<Vec3> cachedPoints_;  // the points the samples were made from
  mutable std::vector<Vec3> knots_;         // distinct points, with a phantom at each end
  mutable std::vector<Sample> samples_;
  mutable uint64_t cachedStamp_ = 0;
  mutable bool built_ = false;
  mutable float length_ = 0;
};

}  // namespace sd
