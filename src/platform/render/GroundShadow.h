#pragma once
// A blob shadow that lies on what is below its figure (the shadow's parent)
// instead of at its feet: each frame, late, a ray goes down from the figure
// and the shadow moves onto the nearest surface it meets, fading and
// shrinking with the figure's height above it, gone past `maxHeight` or with
// nothing below. Surfaces are solid colliders and floor volumes (triggers
// tagged `floorTag`, whose surface is the plane through their object's
// origin); the figure's own colliders never count. Only shadows that carry
// one pay for the ray: a field of figures that never leave the ground keeps
// plain shadows. Headless runs place no shadows.

#include <string>

#include "platform/math/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

class GroundShadow : public Component {
 public:
  float maxHeight = 24;                          // above this over the surface, no shadow
  float lift = 0.02f;                            // over the surface, so it never sinks into it
  float shrink = 0.5f;                           // how much smaller it is at maxHeight (0..1)
  float castFrom = 4;                            // the ray starts this far over the feet (above floor volumes)
  std::string floorTag = "FloorRunningTrigger";  // trigger volumes that are floors
  LayerMask layerMask = LayerMask::Everything();

  // The last placement: the surface's height and how strong the shadow is (0..1).
  bool grounded() const { return grounded_; }
  float surfaceHeight() const { return surface_; }
  float strength() const { return strength_; }

  static void Describe(TypeBuilder<GroundShadow>& t);

  void Awake() override;
  void LateUpdate() override;

 private:
  Vec3 restLocal_{0};
  Vec3 restScale_{1};
  float restAlpha_ = 1;
  bool grounded_ = false;
  float surface_ = 0;
  float strength_ = 1;
};

}  // namespace sd
