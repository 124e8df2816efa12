#pragma once
// What OnCollisionEnter hands to each side: the other collider and where the
// two touch.

#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Ref.h"

namespace sd {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};        // points from the other collider towards this one
  float separation = 0;  // negative while the two overlap
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
};

struct Collision {
  Ref<Collider> collider;    // the other collider
  Ref<Rigidbody> rigidbody;  // the other collider's body; null for a static collider
  Vec3 relativeVelocity{0};  // the other's velocity relative to this side's, at the time of contact
  std::vector<ContactPoint> contacts;

  // The other collider's object and transform; null once it is gone.
  GameObject* gameObject() const;
  Transform* transform() const;
};

}  // namespace sd
