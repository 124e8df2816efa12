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
// Fields are read and written through their accessors (`radius()`,
// `SetRadius(r)`), from code, templates, bound operations and tweens alike:
// each setter tells the physics world, which picks the change up before its
// next step or query and never looks at a collider nobody changed. Changing
// the trigger flag ends the collider's pairs without exit events; they are
// found afresh on the next step.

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
  // The centre in the object's local space (scaled with it).
  const Vec3& center() const { return center_; }
  void SetCenter(Vec3 c);
  // A trigger reports overlaps and never pushes anything.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  float friction() const { return friction_; }
  void SetFriction(float f);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);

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

 protected:
  // Tells the physics world (when the collider is part of it) that a field changed.
  void Changed();
  // Sets a field, telling the world only of a real change.
  template <class T>
  void Assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }

 private:
  friend class PhysicsWorld;
  Vec3 center_{0};
  bool isTrigger_ = false;
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
  uint32_t serial_ = 0;
  physics_detail::ColliderEntry* entry_ = nullptr;  // the physics world's record of this collider
};

class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(Vec3 s);
  ColliderShape shape() const override { return ColliderShape::Box; }
  static void Describe(TypeBuilder<BoxCollider>& t);

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  static void Describe(TypeBuilder<SphereCollider>& t);

 private:
  float radius_ = 0.5f;
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };
template <>
struct EnumNames<CapsuleDirection> {
  static constexpr std::pair<const char*, int> items[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
};

// A capsule along one local axis; `height` is the whole length, caps included.
class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  float height() const { return height_; }
  void SetHeight(float h);
  CapsuleDirection direction() const { return direction_; }
  void SetDirection(CapsuleDirection d);
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  static void Describe(TypeBuilder<CapsuleCollider>& t);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

}  // namespace sd
