#pragma once
// BrickController: one brick of a brick wall (tag "Brick"). Bricks stand as
// kinematic bodies until something knocks them loose.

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

  // The brick becomes a physical body and falls.
  void HitBrick();

  static void Describe(sd::TypeBuilder<BrickController>& t);
};

}  // namespace game
