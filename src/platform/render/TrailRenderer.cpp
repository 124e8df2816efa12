/*
 * Keeps a trail as a list of timed points, oldest first. Record ages the list before it may append
 * at the back, even when not emitting. As long as the clock passed in does not run backwards,
 * times ascend, so Expire can stop at the first point young enough to stay.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"

namespace sd {

std::vector<Vec3> TrailRenderer::GetPositions() const {
  std::vector<Vec3> out;
  out.reserve(points_.size());
  for (const TrailPoint& p : points_) out.push_back(p.position);
  return out;
}

Vec3 TrailRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? points_[size_t(index)].position : Vec3(0);
}

void TrailRenderer::SetColors(Color start, Color end) {
  colorGradient.colorKeys = {{start, 0}, {end, 1}};
  colorGradient.alphaKeys = {{start.a, 0}, {end.a, 1}};
}

Color TrailRenderer::ColorAt(float t) const { return colorGradient.Evaluate(math::Clamp01(t)); }

void TrailRenderer::Expire(double now) {
  // With a lifetime of 5 and now at 12, a point from 6 goes and one from 7 stays, since its age is
  // not above 5.
  size_t drop = 0;
  while (drop < points_.size() && now - points_[drop].time > double(time)) ++drop;
  points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(drop));
}

void TrailRenderer::Record(Vec3 position, double now) {
  Expire(now);
  if (!emitting) return;
  // Measured from the last stored point, not the last call, so slow movement still adds up to a
  // new point.
  if (!points_.empty() && glm::distance(points_.back().position, position) < minVertexDistance) return;
  points_.push_back({position, now});
}

Bounds TrailRenderer::bounds() const {
  if (points_.empty()) return Renderer::bounds();
  Bounds b{points_.front().position, Vec3(0)};
  for (const TrailPoint& p : points_) b.Encapsulate(p.position);
  b.extents += Vec3(std::max(startWidth, endWidth) * 0.5f);
  return b;
}

void TrailRenderer::Awake() {
  if (RenderSystem* rs = RenderSystem::Current()) rs->Track(*this);
}

const std::shared_ptr<Material>& TrailRenderer::FallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::FromShader("Sprites/Default");
  return m;
}

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
  SD_FIELDS(t, time, startWidth, endWidth, colorGradient, minVertexDistance, emitting);
}

}  // namespace sd
