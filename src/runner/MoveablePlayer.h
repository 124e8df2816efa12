#pragma once
// MoveablePlayer: a person the runner can gather. A free person stands in the
// level; a caught one (in Manager.allPpl) rides in the runner's people
// container (SpreadCont) as a kinematic trigger; spikes and bricks knock it
// off again, once, into the level as a physical body. Formation people (the
// container's sphere and rings) are the same component, made by the container.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Animator;
class CapsuleCollider;
class Collider;
class Material;
class MeshRenderer;
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CarPlayer;

class MoveablePlayer : public sd::Component {
 public:
  std::vector<std::shared_ptr<sd::Material>> playerMats;  // [0]: the look in a formation
  sd::Ref<sd::Animator> charAni;
  sd::Ref<sd::Rigidbody> rb;
  sd::Ref<sd::CapsuleCollider> capsCol;
  sd::Ref<sd::MeshRenderer> mr;
  bool hasHit = false;           // knocked off or ended
  bool pickedUp = false;         // caught by a runner
  sd::Ref<CarPlayer> carPlayer;  // found on creation: the runner named "CarPlayer"

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  // The brick wall frees every carried person.
  void EndSeq();
  // Laid as a plank into the sea: it stays there when the runner moves on.
  void Dump();
  void ReAlign(sd::Vec3 moveToPoint);
  void MoveToPoint(sd::Vec3 moveToPoint);
  void SetupBallPlayer();

  static void Describe(sd::TypeBuilder<MoveablePlayer>& t);

  // `levels` ancestors up from `obj`, never above the level copy's root (the
  // object carrying LevelData) nor above the scene's top. A person carried in
  // the container is four levels below the level root, so "five up" would
  // leave the level copy: it stops at the root instead.
  static sd::GameObject* AncestorUp(sd::GameObject& obj, int levels);

 private:
  void KnockOff();
  void LeaveList();
};

}  // namespace game
