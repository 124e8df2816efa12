/*
 * Decides which material a renderer draws and how large its world box is. The slot's private
 * instance wins over the shared material, which wins over the fallback; replacing the shared one
 * drops the instance.
 */
#include "platform/render/Renderer.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace sd {

void LoadValue(MaterialSlot& v, const Json& j, LoadContext& ctx) {
  FieldCodec<std::shared_ptr<Material>>::Load(v.shared, j, ctx);
  // An instance left here would hide the newly loaded material.
  v.instance.reset();
}

void CopyValue(MaterialSlot& dst, const MaterialSlot& src, CopyContext&) {
  dst.shared = src.shared;
  // The copy looks like the original but never shares its instance.
  dst.instance = src.instance ? std::make_unique<Material>(*src.instance) : nullptr;
}

Material* Renderer::material() {
  // Copied once: later changes to the shared material do not reach the instance. The returned
  // pointer dies when the shared material is replaced.
  if (!slot_.instance) slot_.instance = std::make_unique<Material>(*(slot_.shared ? slot_.shared : FallbackMaterial()));
  return slot_.instance.get();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  slot_.shared = std::move(m);
  slot_.instance.reset();
}

const Material* Renderer::drawnMaterial() const {
  if (slot_.instance) return slot_.instance.get();
  if (slot_.shared) return slot_.shared.get();
  return FallbackMaterial().get();
}

Bounds Renderer::bounds() const { return Bounds{transform().position(), Vec3(0)}; }

void Renderer::Describe(TypeBuilder<Renderer>& t) {
  t.Field("material", &Renderer::slot_);
  SD_FIELDS(t, sortingOrder);
}

Bounds TransformBounds(const Bounds& local, const Mat4& m) {
  // The world box of the eight corners: centre moved, extents through |M|.
  const Vec3 c = Vec3(m * Vec4(local.center, 1));
  Vec3 e(0);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) e[row] += std::abs(m[col][row]) * local.extents[col];
  // Absolute values stop opposite signs from cancelling: a quarter turn about z takes extents (1,
  // 2, 3) to (2, 1, 3).
  return {c, e};
}

Bounds MeshRenderer::bounds() const {
  // Without a mesh the box is a point at the object's position.
  if (!mesh) return Renderer::bounds();
  return TransformBounds(mesh->bounds, transform().localToWorldMatrix());
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) { SD_FIELDS(t, mesh); }

}  // namespace sd
