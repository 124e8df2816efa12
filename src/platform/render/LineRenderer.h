#pragma once
// A line through a list of points, widening and changing colour linearly from
// the first point to the last.

#include <vector>

#include "platform/render/Renderer.h"

namespace sd {

class LineRenderer : public Renderer {
 public:
  std::vector<Vec3> positions{Vec3(0, 0, 0), Vec3(0, 0, 1)};  // two points, so ends can be set at once
  bool useWorldSpace = true;                                  // false: the points are local to the object
  bool loop = false;                                          // joins the last point to the first
  float startWidth = 1;
  float endWidth = 1;
  Color startColor = Color::White();
  Color endColor = Color::White();

  // How many points the line has.
  int positionCount() const { return static_cast<int>(positions.size()); }
  // Grows with points at the origin or drops points from the end.
  void SetPositionCount(int n);
  // An index outside the list logs a warning and changes nothing. (Inline:
  // lines that follow moving ends set their points every frame.)
  void SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount()) [[likely]] {
      positions[static_cast<size_t>(index)] = p;
      return;
    }
    WarnNoPoint(index);
  }
  Vec3 GetPosition(int index) const;  // the origin outside the list
  void SetPositions(const std::vector<Vec3>& points);
  void SetWidth(float start, float end) { startWidth = start, endWidth = end; }
  void SetColors(Color start, Color end) { startColor = start, endColor = end; }

  // The points in world space, whichever space they are kept in.
  std::vector<Vec3> WorldPositions() const;
  float WidthAt(float t) const { return math::Lerp(startWidth, endWidth, math::Clamp01(t)); }
  Color ColorAt(float t) const { return Color::Lerp(startColor, endColor, math::Clamp01(t)); }

  Bounds bounds() const override;

  static void Describe(TypeBuilder<LineRenderer>& t);

 private:
  void WarnNoPoint(int index) const;

 protected:
  const std::shared_ptr<Material>& FallbackMaterial() const override;
};

}  // namespace sd
