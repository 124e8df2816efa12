#pragma once
// Set: an object that ResetSet puts back, still, at the world pose it had on
// creation, its body free to fall again.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Set : public sd::Component {
 public:
  sd::Vec3 origPos{0};
  sd::Vec3 origRote{0};  // world Euler angles
  sd::Ref<sd::Rigidbody> rb;

  void Awake() override;
  void ResetSet();

  static void Describe(sd::TypeBuilder<Set>& t);
};

}  // namespace game
