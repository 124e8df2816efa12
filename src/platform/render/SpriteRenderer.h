#pragma once
// A flat sprite facing -z of its object, tinted by `color` (alpha blended).

#include <string>

#include "platform/render/Renderer.h"

namespace sd {

class SpriteRenderer : public Renderer {
 public:
  std::string sprite;            // content-relative image; empty: a plain quad
  Color color = Color::White();  // tint, multiplied with the material's colour
  Vec2 size{1, 1};               // world units
  bool flipX = false;
  bool flipY = false;

  Bounds bounds() const override;

  static void Describe(TypeBuilder<SpriteRenderer>& t);

 protected:
  const std::shared_ptr<Material>& FallbackMaterial() const override;
};

}  // namespace sd
