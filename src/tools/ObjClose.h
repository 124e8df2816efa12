#pragma once
// ObjClose: an object that the grab ray can pick up (tag "PickupObj", with a
// rigid body). Picked up, it turns kinematic and flies to the ray's target;
// let go, it is thrown (impulse and torque) or dropped back into physics.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class CapsuleCollider;
class PathFollower;
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class LasersController;

class ObjClose : public sd::Component {
 public:
  int closeBojType = 0;      // 0: enables its second capsule collider on creation
  bool hasFollower = false;  // rides a path follower of its own
  bool objPickedUp = false;
  bool objActive = true;  // can be picked
  sd::Ref<sd::GameObject> target;
  float minDist = 1;
  float speed = 400;  // units per second while flying to the target

  sd::Ref<sd::Rigidbody> rb;
  sd::Ref<sd::PathFollower> sp;
  std::vector<sd::Ref<sd::CapsuleCollider>> capsColliders;
  sd::Ref<sd::GameObject> origParent;
  sd::Ref<LasersController> thisLasersController;
  sd::Ref<sd::GameObject> targetTrans;

  void Awake() override;
  void Update() override;

  void PickedUp(sd::GameObject* targetIs, LasersController& lasersController);
  void LetGo();  // thrown
  void Drop();   // released; the rig lets go too
  void MakePhysical();

  static void Describe(sd::TypeBuilder<ObjClose>& t);

 private:
  void Release();
};

}  // namespace game
