#pragma once
// Physics queries and settings in the style the game code reads:
//   for (const RaycastHit& hit : Physics::RaycastAll(ray, 10000)) ...
//   if (Physics::SphereCast(ray, 0.015f, hit, 10, layerMaskChain)) ...
// Queries see every collider as it stands now (moved transforms are pushed
// first), triggers included. Without a running physics world they find nothing.

#include <limits>
#include <vector>

#include "platform/math/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Ray.h"
#include "platform/scene/Ref.h"

namespace sd {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
  Ref<Collider> collider;  // null: no hit

  // The hit collider's object, transform and body (null when none).
  GameObject* gameObject() const;
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Physics {
  // Every collider the ray meets within maxDistance on a layer of the mask,
  // one hit per collider, in the order the physics engine reports them.
  static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                            LayerMask layerMask = LayerMask::Everything());
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            LayerMask layerMask = LayerMask::Everything());
  // The nearest hit.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = LayerMask::Everything());
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerMask layerMask = LayerMask::Everything());
  // The first collider that a sphere of `radius` swept along the ray touches;
  // `distance` is how far the sphere's centre travelled.
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                         LayerMask layerMask = LayerMask::Everything());
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                         LayerMask layerMask = LayerMask::Everything());

  // The running world's gravity, and setting it.
  static Vec3 gravity();
  static void SetGravity(Vec3 g);

  // The collision matrix: which layers meet (all pairs by default).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // Pushes moved transforms to the physics world now (queries do it themselves).
  static void SyncTransforms();
};

}  // namespace sd
