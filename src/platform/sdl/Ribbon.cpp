/*
 * Filters the input points, measures the length along them, works out one pair of edge points for
 * each, then joins neighbouring pairs into two triangles. Colour, width and u all come from the
 * same length fraction, so uneven point spacing does not stretch them.
 */
#include "platform/sdl/Ribbon.h"

#include <cmath>

namespace sd {

std::vector<RibbonVertex> BuildRibbon(const std::vector<Vec3>& input, Vec3 cam,
                                      const std::function<float(float)>& widthAt,
                                      const std::function<Color(float)>& colorAt) {
  std::vector<Vec3> pts;
  pts.reserve(input.size());
  // Comparing with the last kept point keeps neighbours apart, so no segment has zero length.
  for (const Vec3& p : input)
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
        (pts.empty() || glm::length(p - pts.back()) > 1e-5f))
      pts.push_back(p);
  std::vector<RibbonVertex> out;
  if (pts.size() < 2) return out;

  std::vector<float> along(pts.size(), 0);
  for (size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + glm::length(pts[i] - pts[i - 1]);
  const float total = along.back();

  struct Edge {
    Vec3 a, b;
    Color c;
    float u;
  };
  std::vector<Edge> edges(pts.size());
  Vec3 lastSide(1, 0, 0);
  for (size_t i = 0; i < pts.size(); ++i) {
    // End points have one neighbour, so prev or next falls back to the point itself and the
    // tangent is one-sided.
    const Vec3 prev = pts[i > 0 ? i - 1 : i];
    const Vec3 next = pts[i + 1 < pts.size() ? i + 1 : i];
    const Vec3 tangent = glm::normalize(next - prev);
    const Vec3 toCam = cam - pts[i];
    Vec3 side = glm::cross(tangent, toCam);
    const float len = glm::length(side);
    // Looking straight down the line: keep the last good direction.
    side = len > 1e-6f ? side / len : lastSide;
    lastSide = side;
    const float u = total > 0 ? along[i] / total : 0;
    const float half = std::max(widthAt(u), 0.0f) * 0.5f;
    edges[i] = {pts[i] + side * half, pts[i] - side * half, colorAt(u), u};
  }
  out.reserve((pts.size() - 1) * 6);
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const Edge& e0 = edges[i];
    const Edge& e1 = edges[i + 1];
    const RibbonVertex a0{e0.a, e0.c, {e0.u, 0}}, b0{e0.b, e0.c, {e0.u, 1}};
    const RibbonVertex a1{e1.a, e1.c, {e1.u, 0}}, b1{e1.b, e1.c, {e1.u, 1}};
    // Adjacent segments repeat their shared edge: three points give two segments and 12 vertices.
    out.insert(out.end(), {a0, b0, a1, a1, b0, b1});
  }
  return out;
}

}  // namespace sd
