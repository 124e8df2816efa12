/*
 * Keeps a line's point list and derives from it the world-space points and the box around them.
 * The list is stored in whichever space useWorldSpace selects; WorldPositions resolves that, and
 * bounds works on its result.
 */
#include "platform/render/LineRenderer.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Log.h"

namespace sd {

void LineRenderer::SetPositionCount(int n) { positions.resize(n < 0 ? 0 : size_t(n), Vec3(0)); }

void LineRenderer::WarnNoPoint(int index) const {
  LogWarning("LineRenderer on " + gameObject().path() + ": no point " + std::to_string(index) + " of " +
             std::to_string(positionCount()));
}

Vec3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[size_t(index)] : Vec3(0);
}

void LineRenderer::SetPositions(const std::vector<Vec3>& points) { positions = points; }

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vec3> out;
  out.reserve(positions.size());
  for (const Vec3& p : positions) out.push_back(transform().TransformPoint(p));
  return out;
}

Bounds LineRenderer::bounds() const {
  const std::vector<Vec3> pts = WorldPositions();
  // The box is seeded from the first point, so a line without points has to leave here.
  if (pts.empty()) return Renderer::bounds();
  Bounds b{pts.front(), Vec3(0)};
  for (const Vec3& p : pts) b.Encapsulate(p);
  // Points have no thickness, so half the wider end is added on every axis: widths 1 and 3 add 1.5
  // to each extent.
  b.extents += Vec3(std::max(startWidth, endWidth) * 0.5f);
  return b;
}

const std::shared_ptr<Material>& LineRenderer::FallbackMaterial() const {
  // Static because a reference is returned; lines that fall back share this one material.
  static const std::shared_ptr<Material> m = Material::FromShader("Sprites/Default");
  return m;
}

void LineRenderer::Describe(TypeBuilder<LineRenderer>& t) {
  SD_FIELDS(t, positions, useWorldSpace, loop, startWidth, endWidth, startColor, endColor);
}

}  // namespace sd
