#pragma once
// Internals of the physics world shared by its sources. Not for game code:
// it brings in Bullet.

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-variable"
#endif
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/math/Math.h"

namespace sd {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
class Joint;

namespace physics_detail {

inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) {
  return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) {
  return Quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
              static_cast<float>(q.z()));
}
inline btTransform ToBt(Vec3 p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

struct BodyEntry;

// What a Bullet collision object stands for: one collider (static, or a
// trigger riding on a body) or a body with its compound of solid colliders.
struct Owner {
  enum Kind { kCollider, kBody } kind;
  explicit Owner(Kind k) : kind(k) {}
};

// The shape a collider had when it was last built.
struct ShapeKey {
  int kind = -1;
  Vec3 dims{0};   // box size, or (radius, height, axis)
  Vec3 scale{1};  // the object's world scale
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry : Owner {
  ColliderEntry() : Owner(kCollider) {}
  Collider* collider = nullptr;
  // The collider's object and transform, kept at hand: the sync looks at
  // every collider every step and should touch as little memory as it can.
  const GameObject* object = nullptr;
  const Transform* transform = nullptr;
  uint32_t serial = 0;
  size_t index = 0;              // in the world's list
  BodyEntry* body = nullptr;     // the body it belongs to; null: static
  bool placed = false;           // built into Bullet (own object or compound child)
  bool rehome = true;            // look for its body again at the next sync
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> own;  // own Bullet object: static colliders and triggers
  int childIndex = -1;           // in the body's compound, for solid colliders of a body
  btTransform childPose = btTransform::getIdentity();
  // Applied state, compared each sync.
  uint64_t stamp = 0;
  bool trigger = false;
  int layer = 0;
  ShapeKey key;
  Vec3 center{0};
  float friction = 0.6f, bounciness = 0;

};

struct BodyEntry : Owner {
  BodyEntry() : Owner(kBody) {}
  Rigidbody* rb = nullptr;
  size_t index = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderEntry*> solids;    // in compound child order
  std::vector<ColliderEntry*> members;   // every collider that belongs to it
  bool inWorld = false;
  bool compoundDirty = true;
  uint64_t stamp = 0;
  unsigned layerBits = 0;  // layers of its solid colliders
  // Applied state.
  bool kinematic = false;
  float mass = 1;
  bool gravity = true;
  int constraints = 0;
  float drag = 0, angularDrag = 0;
  bool applied = false;
  // Before the step, for the relative velocity of new contacts.
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  bool moveTargetThisStep = false;

  bool dynamic() const { return !kinematic; }
};

struct JointEntry {
  Joint* joint = nullptr;
  size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;  // null: held to the world
  Rigidbody* connectedApplied = nullptr;
  float spring = -1, damper = -1;
  bool pendingBreak = false;
};

}  // namespace physics_detail
}  // namespace sd
