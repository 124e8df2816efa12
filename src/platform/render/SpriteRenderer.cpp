/*
 * Supplies a sprite's world bounds, its fallback material and its reflected fields.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace sd {

Bounds SpriteRenderer::bounds() const {
  // Bounds takes half extents: a size of 2 by 1 gives (1, 0.5, 0), flat in z.
  return TransformBounds(Bounds{Vec3(0), Vec3(size.x * 0.5f, size.y * 0.5f, 0)}, transform().localToWorldMatrix());
}

const std::shared_ptr<Material>& SpriteRenderer::FallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::FromShader("Sprites/Default");
  return m;
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) { SD_FIELDS(t, sprite, color, size, flipX, flipY); }

}  // namespace sd
