#pragma once
// A trail: the path its object has taken over the last `time` seconds. The
// render system records the object's world position once per frame (late in
// the frame, after everything has moved) and drops points older than `time`.
// Recording reads the game clock and never touches game state.

#include <vector>

#include "platform/render/Renderer.h"

namespace sd {

struct TrailPoint {
  Vec3 position{0};
  double time = 0;  // game time the point was recorded
};

class TrailRenderer : public Renderer {
 public:
  float time = 5;                  // lifetime of a point, seconds
  float startWidth = 1;            // at the newest point
  float endWidth = 1;              // at the oldest point
  Gradient colorGradient;          // 0 newest .. 1 oldest; no keys: white
  float minVertexDistance = 0.1f;  // a new point only this far from the last one
  bool emitting = true;            // false: no new points; old ones still age out

  // Drops every point of the trail.
  void Clear() { points_.clear(); }
  // The points, oldest first, and how many.
  const std::vector<TrailPoint>& points() const { return points_; }
  int positionCount() const { return static_cast<int>(points_.size()); }
  // Oldest first.
  std::vector<Vec3> GetPositions() const;
  Vec3 GetPosition(int index) const;  // the origin outside the list

  // Sets the colour at the newest and the oldest end (the gradient becomes
  // a two-key blend between them).
  void SetColors(Color start, Color end);
  Color startColor() const { return ColorAt(0); }
  Color endColor() const { return ColorAt(1); }
  Color ColorAt(float t) const;

  // One recording step at game time `now` with the object at `position`.
  void Record(Vec3 position, double now);
  // Drops points older than the lifetime at `now`.
  void Expire(double now);

  Bounds bounds() const override;
  void Awake() override;

  static void Describe(TypeBuilder<TrailRenderer>& t);

 protected:
  const std::shared_ptr<Material>& FallbackMaterial() const override;

 private:
  std::vector<TrailPoint> points_;  // oldest first
};

}  // namespace sd
