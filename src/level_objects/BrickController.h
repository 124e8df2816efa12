#pragma once
// BrickController: one brick of a brick wall (tag "Brick"). Bricks stand as
// kinematic bodies until something knocks them loose.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class BrickController : public sd::Component {
 public:
  sd::Ref<sd::Rigidbody> rb;  // the brick's body, set in the template
  // How a wall brick leaves the wall when it is knocked loose: its velocity
  // in the wall's frame (x scaled by the brick's place left or right of the
  // middle) and a spin in radians per second. Zero: it only drops.
  sd::Vec3 burst{0};
  float spin = 0;

  // The brick becomes a physical body and falls.
  void HitBrick();

  static void Describe(sd::TypeBuilder<BrickController>& t);
};

}  // namespace game
