#pragma once
// The physics world (Bullet): the engine system that steps bodies, keeps the
// collider pairs and delivers contact events. Each fixed step:
//  1. changed fields and moved transforms are pushed to Bullet (only what
//     changed: transforms by their change stamps, a moving parent included);
//  2. gathered forces are applied; joints are made, re-tuned or broken;
//  3. Bullet steps once by the fixed step length;
//  4. dynamic and kinematically moved bodies are pulled back to their objects;
//  5. contact events go out: every enter of the step, then stays, then exits,
//     each list in the order of the pairs' collider serials (the order the
//     colliders joined the world), whatever order Bullet found them in.
// Pairs need at least one collider that belongs to a body (kinematic or
// dynamic): two static colliders are never tested against each other.
//
// Scene settings read here:
//   "gravity": [0, -9.81, 0]
//   "layerCollisions": [[8, 9, false], ...]   (layer, layer, whether they meet)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/EngineSystem.h"
#include "platform/physics/Physics.h"

namespace sd {

class Collider;
class Rigidbody;
class Joint;
namespace physics_detail {
struct ColliderEntry;
}

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The physics world of the running engine, or null.
  static PhysicsWorld* Current();

  void OnSceneSettings(const Json& settings) override;
  void OnFixedStep(float step) override;
  FrameProfile::Phase profilePhase() const override { return FrameProfile::kPhysics; }

  // One step of `step` seconds, as the frame loop runs it.
  void Step(float step);
  // Pushes moved transforms and changed fields to Bullet now.
  void SyncTransforms();

  // The queries behind Physics::RaycastAll, Raycast and SphereCast (see Physics.h).
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask);
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask);
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask);

  // The world's gravity.
  Vec3 gravity() const;
  void SetGravity(Vec3 g);
  // Whether two layers meet in the collision matrix, and setting it.
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);

  // Diagnostics for tests and benchmarks.
  int64_t stepCount() const;
  size_t colliderCount() const;
  size_t bodyCount() const;
  size_t jointCount() const;  // joints made in Bullet
  size_t pairCount() const;   // collider pairs in contact after the last step
  size_t shapeCount() const;  // distinct Bullet shapes the colliders share
  // Colliders the last sync looked at: those told of a move or a change since
  // the one before (a field at rest costs nothing).
  size_t syncedCount() const;

 private:
  // The world's state and work, shared by its sources (PhysicsInternal.h).
  struct Impl;
  // Colliders, bodies and joints join while they are enabled on an active
  // object, through PhysicsAccess (PhysicsInternal.h).
  friend struct PhysicsAccess;
  friend struct physics_detail::ColliderEntry;  // it tells the world of its changes
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Joint& j);
  void Remove(Joint& j);

  std::unique_ptr<Impl> impl_;
};

}  // namespace sd
