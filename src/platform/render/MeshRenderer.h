#pragma once
// Mesh renderers: a mesh drawn with a material. The skinned kind is the same
// model for people and figures (their poses come from the animator's tracks
// on child objects).

#include <memory>

#include "platform/render/Renderer.h"

namespace sd {

class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<const Mesh> mesh;  // loads from a primitive name; null draws nothing

  Bounds bounds() const override;

  static void Describe(TypeBuilder<MeshRenderer>& t);
};

class SkinnedMeshRenderer : public MeshRenderer {
 public:
  static void Describe(TypeBuilder<SkinnedMeshRenderer>& t) {}
};

// World-space box of a local box under a transform.
Bounds TransformBounds(const Bounds& local, const Mat4& localToWorld);

}  // namespace sd
