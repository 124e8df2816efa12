#include "level_objects/BrickController.h"

#include <algorithm>

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"

namespace game {

void BrickController::Describe(sd::TypeBuilder<BrickController>& t) {
  SD_FIELDS(t, rb, burst, spin);
  SD_OPS(t, HitBrick);
}

void BrickController::HitBrick() {
  if (!rb) return;
  rb->isKinematic = false;
  rb->WakeUp();
  if (burst == sd::Vec3(0) && spin == 0) return;
  // A freed brick stands in a wall of kinematic neighbours: with no speed of
  // its own it would stay in place. It leaves the wall with `burst` (in its
  // wall's frame), spread away from the wall's middle by where it stood.
  sd::Transform& tr = gameObject().transform();
  const sd::Vec3 local = tr.localPosition();
  const float side = std::clamp(local.x / 2.4f, -2.0f, 2.0f);
  sd::Vec3 v(burst.x * side, burst.y, burst.z);
  sd::Vec3 w(spin, spin * 0.5f * side, -spin * side);
  if (sd::Transform* parent = tr.parent()) {
    v = parent->rotation() * v;
    w = parent->rotation() * w;
  }
  rb->SetVelocity(v);
  rb->SetAngularVelocity(w);
}

}  // namespace game
