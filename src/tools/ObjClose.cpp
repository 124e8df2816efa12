/*
 * Moves a grabbed object to the ray's target and hands it back to physics afterwards. PickedUp
 * stores the target and makes the body kinematic, so that Update alone can drive the transform
 * while objPickedUp is set. LetGo and Drop both end the flight through Release, which returns the
 * object to the parent recorded in Awake.
 */
#include "tools/ObjClose.h"

#include "platform/Engine.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "tools/LasersController.h"

namespace game {

void ObjClose::Describe(sd::TypeBuilder<ObjClose>& t) {
  SD_FIELDS(t, closeBojType, hasFollower, objActive, speed);
  SD_OPS(t, Drop, MakePhysical);
}

void ObjClose::Awake() {
  rb = GetComponent<sd::Rigidbody>();
  if (hasFollower) sp = GetComponent<sd::PathFollower>();
  origParent = gameObject().parent();
  if (closeBojType == 0) {
    for (sd::CapsuleCollider* c : gameObject().GetComponents<sd::CapsuleCollider>()) capsColliders.push_back(c);
    if (capsColliders.size() > 1) capsColliders[1]->SetEnabled(true);
  }
}

void ObjClose::Update() {
  if (!objPickedUp || !targetTrans) return;
  sd::Transform& t = transform();
  const sd::Vec3 to = targetTrans->transform().position();
  const sd::Vec3 from = t.position();
  const float d = glm::length(to - from);
  const float step = speed * sd::Time::deltaTime();
  // At speed 400 and a 0.02 s frame the step is 8, so a gap of 20 closes by 8/20. Taking the
  // target directly when d <= step prevents overshoot and a division by zero at d = 0.
  sd::Vec3 next = d <= step ? to : from + (to - from) * (step / d);
  if (glm::length(to - next) < 0.1f) next = to;
  t.SetPosition(next);
}

void ObjClose::PickedUp(sd::GameObject* targetIs, LasersController& lasersController) {
  target = targetIs;
  targetTrans = targetIs;
  if (rb) {
    rb->isKinematic = true;
    rb->SetVelocity({0, 0, 0});
    rb->SetAngularVelocity({0, 0, 0});
  }
  if (sp) sp->follow = false;
  minDist = lasersController.minDist;
  thisLasersController = &lasersController;
  objPickedUp = true;
  transform().SetLocalEulerAngles({0, -180, 0});
}

void ObjClose::Release() {
  objPickedUp = false;
  gameObject().SetParent(origParent.get(), true);
  objActive = true;
  if (rb) {
    rb->mass = 1;
    rb->isKinematic = false;
  }
}

void ObjClose::LetGo() {
  Release();
  if (!rb) return;
  // Must follow Release, because a kinematic body does not respond to forces.
  rb->AddRelativeForce({0, 0, -100}, sd::ForceMode::Impulse);
  rb->AddTorque(1000.0f * transform().right());
}

void ObjClose::Drop() {
  Release();
  // The rig is known only after a PickedUp; before that, Drop just releases.
  if (thisLasersController) thisLasersController->Drop();
}

void ObjClose::MakePhysical() {
  if (sp) sp->follow = false;
  if (rb) {
    rb->isKinematic = false;
    rb->useGravity = true;
  }
}

}  // namespace game
