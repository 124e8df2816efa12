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

void Collider::OnEnable() { PhysicsAccess::Join(*this); }

void Collider::OnDisable() { PhysicsAccess::Leave(*this); }

void Collider::Describe(TypeBuilder<Collider>& t) { SD_FIELDS(t, center, isTrigger, friction, bounciness); }

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) { SD_FIELDS(t, size); }

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) { SD_FIELDS(t, radius); }

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) { SD_FIELDS(t, radius, height, direction); }

}  // namespace sd
