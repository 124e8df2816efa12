#pragma once
// Camera-facing ribbons for line renderers and trails: each point of a
// polyline becomes two vertices, half the width to either side, across the
// line and square to the view, so a line reads the same from any angle.

#include <functional>
#include <vector>

#include "platform/math/Math.h"

namespace sd {

struct RibbonVertex {
  Vec3 position;
  Color color;
  Vec2 uv;  // x along the ribbon 0..1, y across 0..1
};

// `widthAt` and `colorAt` take the fraction 0..1 of the length from the
// first point. Points closer than a hair to the one before are skipped.
// Returns triangles (six vertices per segment); fewer than two distinct
// points give none.
std::vector<RibbonVertex> BuildRibbon(const std::vector<Vec3>& points, Vec3 cameraPosition,
                                      const std::function<float(float)>& widthAt,
                                      const std::function<Color(float)>& colorAt);

}  // namespace sd
