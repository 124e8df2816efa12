#pragma once
// LookAtController: keeps a marker object that the drag input moves onto
// whatever the player touched, and puts it back at every level set-up.

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class LookAtController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> target;  // the marker, set in the scene
  sd::Vec3 origTargetPos{0};       // its world position on creation
  sd::Vec3 origTargetRote{0};      // its world Euler angles on creation
  sd::Vec3 origTargetScale{1};     // its local scale on creation

  void Awake() override;

  // The marker back under this object at its recorded pose.
  void Reset();
  // The marker to the hit point, under the hit collider's object; returns it.
  sd::GameObject* PointerDown(const sd::RaycastHit& hitIs);
  // Moves the marker by (x, y) in world x and y.
  void PointerDrag(sd::Vec2 targetPos);

  static void Describe(sd::TypeBuilder<LookAtController>& t);
};

}  // namespace game
