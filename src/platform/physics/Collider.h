#pragma once
// Colliders: the shapes that physics sees. A collider without a rigid body on
// its own object or an ancestor is static and follows its transform; a rigid
// body owns the solid colliders on its object and below it (one compound);
// trigger colliders report overlaps and never push anything.
//
// Contact events reach every component of the collider's object (and of the
// body's object, when the body sits on an ancestor):
//   void CarTrigger::OnTriggerEnter(Collider& other) {
//     if (other.gameObject().CompareTag("ClimbTrigger")) ...
//     other.SetEnabled(false);   // ends the pair; no exit follows
//   }
//
// Fields may be changed at run time; the physics picks the change up before
// its next step or query. Changing `isTrigger` ends the collider's pairs
// without exit events; they are found afresh on the next step.

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderEntry;
}

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  Vec3 center{0};  // in the object's local space (scaled with it)
  bool isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0.0f;

  // Which shape it is (box, sphere or capsule).
  virtual ColliderShape shape() const = 0;

  // The body this collider belongs to: the nearest rigid body on its own
  // object or an ancestor; null for a static collider.
  Rigidbody* attachedRigidbody() const;

  // Where the collider's centre is in the world.
  Vec3 worldCenter() const;

  // The collider's slot in the physics world; 0 while it is not part of it
  // (disabled, inactive or no physics running). Changes whenever the collider
  // re-enters the world, so that old pairs never match it again.
  uint32_t physicsSerial() const { return serial_; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Collider>& t);

 private:
  friend class PhysicsWorld;
  uint32_t serial_ = 0;
  physics_detail::ColliderEntry* entry_ = nullptr;  // the physics world's record of this collider
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  ColliderShape shape() const override { return ColliderShape::Box; }
  static void Describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  static void Describe(TypeBuilder<SphereCollider>& t);
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };
template <>
struct EnumNames<CapsuleDirection> {
  static constexpr std::pair<const char*, int> items[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
};

// A capsule along one local axis; `height` is the whole length, caps included.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  CapsuleDirection direction = CapsuleDirection::Y;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  static void Describe(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace sd
