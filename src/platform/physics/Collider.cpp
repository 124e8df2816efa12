#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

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
  if (entry_) entry_->impl->QueueChanged(*entry_);
}

// Each setter tells the world only of a real change.
void Collider::SetCenter(Vec3 c) {
  if (c == center_) return;
  center_ = c;
  Changed();
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  Changed();
}

void Collider::SetFriction(float f) {
  if (f == friction_) return;
  friction_ = f;
  Changed();
}

void Collider::SetBounciness(float b) {
  if (b == bounciness_) return;
  bounciness_ = b;
  Changed();
}

void BoxCollider::SetSize(Vec3 s) {
  if (s == size_) return;
  size_ = s;
  Changed();
}

void SphereCollider::SetRadius(float r) {
  if (r == radius_) return;
  radius_ = r;
  Changed();
}

void CapsuleCollider::SetRadius(float r) {
  if (r == radius_) return;
  radius_ = r;
  Changed();
}

void CapsuleCollider::SetHeight(float h) {
  if (h == height_) return;
  height_ = h;
  Changed();
}

void CapsuleCollider::SetDirection(CapsuleDirection d) {
  if (d == direction_) return;
  direction_ = d;
  Changed();
}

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
  t.Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius);
  t.Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight);
  t.Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
  SD_OPS(t, SetRadius, SetHeight);
}

}  // namespace sd
