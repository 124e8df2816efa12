/*
 * Passes changes of a collider's fields on to the physics world. The setters all go through
 * Assign, which skips equal values and otherwise calls Changed to queue the collider's entry.
 * Enabling and disabling join and leave the world through PhysicsAccess.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

// Searches upwards from the collider's own object and skips disabled bodies, so an enabled body on
// a parent is found past a disabled one here.
Rigidbody* Collider::attachedRigidbody() const {
  for (const GameObject* o = &gameObject(); o; o = o->parent())
    for (Rigidbody* rb : o->GetComponents<Rigidbody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

Vec3 Collider::worldCenter() const { return transform().TransformPoint(center_); }

void Collider::OnEnable() { PhysicsAccess::Join(*this); }

void Collider::OnDisable() { PhysicsAccess::Leave(*this); }

void Collider::Changed() {
  // Without an entry there is no world to tell; the field keeps its new value all the same.
  if (entry_) entry_->impl->QueueChanged(*entry_);
}

void Collider::SetCenter(Vec3 c) { Assign(center_, c); }

void Collider::SetTrigger(bool trigger) { Assign(isTrigger_, trigger); }

void Collider::SetFriction(float f) { Assign(friction_, f); }

void Collider::SetBounciness(float b) { Assign(bounciness_, b); }

void BoxCollider::SetSize(Vec3 s) { Assign(size_, s); }

// A new sphere has radius 0.5: setting 0.5 again reports nothing, while 0.75 is stored and
// reported through Changed.
void SphereCollider::SetRadius(float r) { Assign(radius_, r); }

void CapsuleCollider::SetRadius(float r) { Assign(radius_, r); }

void CapsuleCollider::SetHeight(float h) { Assign(height_, h); }

void CapsuleCollider::SetDirection(CapsuleDirection d) { Assign(direction_, d); }

// Templates, copies and bindings write the fields through the setters too.
void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Property("center", &Collider::center, &Collider::SetCenter);
  t.Property("isTrigger", &Collider::isTrigger, &Collider::SetTrigger);
  t.Property("friction", &Collider::friction, &Collider::SetFriction);
  t.Property("bounciness", &Collider::bounciness, &Collider::SetBounciness);
  SD_OPS(t, SetCenter, SetTrigger, SetFriction, SetBounciness);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  t.Property("size", &BoxCollider::size, &BoxCollider::SetSize);
  SD_OPS(t, SetSize);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
  SD_OPS(t, SetRadius);
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  // Each field is reported on its own, so changing radius, height and direction together calls
  // Changed three times.
  t.Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius);
  t.Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
  t.Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
  SD_OPS(t, SetRadius, SetHeight);
}

}  // namespace sd
