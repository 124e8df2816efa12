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

Vec3 Collider::worldCenter() const { return transform().TransformPoint(center); }

void Collider::OnEnable() {
  PhysicsAccess::Join(*this);
}

void Collider::OnDisable() {
  PhysicsAccess::Leave(*this);
}

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Field("center", &Collider::center);
  t.Field("isTrigger", &Collider::isTrigger);
  t.Field("friction", &Collider::friction);
  t.Field("bounciness", &Collider::bounciness);
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size); }

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius); }

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height);
  t.Field("direction", &CapsuleCollider::direction);
}

}  // namespace sd
