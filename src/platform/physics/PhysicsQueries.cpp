// Queries: rays and sphere sweeps against the world as it stands (pending
// changes are synced first).
#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"

namespace sd {

using namespace physics_detail;

namespace {

// QueryRay clamps every query to this length, so an infinite maxDistance still gives Bullet a
// finite end point.
constexpr float kMaxQueryDistance = 1e5f;

struct QueryFilter {
  LayerMask mask;
  // Tests the object as a whole: layers 6 against mask 2 share bit 2, so it passes. The callbacks
  // therefore check the layer of the collider actually hit again.
  bool Accepts(btBroadphaseProxy* proxy) const {
    const Side s = SideOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return s.valid && (s.layers & static_cast<unsigned>(mask.value)) != 0;
  }
};

struct AllHits : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  btVector3 from, to;
  float length;
  std::vector<RaycastHit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound shape Bullet puts the child's index in m_triangleIndex; -1 stands for no
    // child information.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Resolve(r.m_collisionObject, child);
    if (!e || !filter.mask.Contains(e->layer)) return m_closestHitFraction;
    RaycastHit hit;
    // The fraction runs along from..to: 0.25 of a ray from x = 0 to x = 20 gives x = 5 and
    // distance 5.
    hit.point = FromBt(from.lerp(to, r.m_hitFraction));
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A zero normal is passed on as it is, since normalizing it would divide by zero.
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = static_cast<float>(r.m_hitFraction) * length;
    hit.collider = e->collider;
    hits.push_back(hit);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // 1: keep every hit
  }
};

struct SweepHit : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  float length;
  bool found = false;
  RaycastHit hit;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accepts(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = Resolve(r.m_hitCollisionObject, child);
    if (!e || !filter.mask.Contains(e->layer)) return m_closestHitFraction;
    // Keeps the nearest hit: after 0.6, a hit at 0.4 replaces it and one at 0.5 is dropped.
    // Testing found first lets a hit at exactly 1, the starting fraction, count.
    if (found && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    found = true;
    hit.point = FromBt(r.m_hitPointLocal);
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    // This is how far the sphere's centre travels, not the distance to hit.point: radius 0.5
    // towards a wall 10 away gives about 9.5.
    hit.distance = static_cast<float>(r.m_hitFraction) * length;
    hit.collider = e->collider;
    // Returning the smaller fraction lets Bullet skip whatever lies farther along the sweep.
    return r.m_hitFraction;
  }
};

// Normalizes direction and clamps maxDistance in place, so that fraction times length is a world
// distance. The negated comparisons also turn away NaN.
bool QueryRay(Vec3 origin, Vec3& direction, float& maxDistance) {
  if (!(glm::dot(direction, direction) > 0) || !(maxDistance > 0)) return false;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
  direction = glm::normalize(direction);
  maxDistance = std::min(maxDistance, kMaxQueryDistance);
  return true;
}

}  // namespace

// Hits come in the order Bullet reports them, not sorted by distance.
std::vector<RaycastHit> PhysicsWorld::Impl::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
  if (!QueryRay(origin, direction, maxDistance)) return {};
  Sync();
  AllHits cb;
  cb.filter.mask = mask;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + direction * maxDistance);
  cb.length = maxDistance;
  world.rayTest(cb.from, cb.to, cb);
  // A plain return of a local's member would copy the list.
  return std::move(cb.hits);
}

bool PhysicsWorld::Impl::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                                    LayerMask mask) {
  // Cleared first, so a miss or a rejected ray leaves no earlier result behind.
  hit = RaycastHit{};
  if (!QueryRay(origin, direction, maxDistance)) return false;
  // A zero, negative or NaN radius falls back to the nearest hit of a plain ray.
  if (!(radius > 0)) {
    std::vector<RaycastHit> hits = RaycastAll(origin, direction, maxDistance, mask);
    if (hits.empty()) return false;
    hit = *std::min_element(hits.begin(), hits.end(),
                            [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return true;
  }
  Sync();
  btSphereShape sphere(radius);
  SweepHit cb;
  cb.filter.mask = mask;
  cb.length = maxDistance;
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * maxDistance));
  world.convexSweepTest(&sphere, from, to, cb, 0);
  if (!cb.found) return false;
  hit = cb.hit;
  return true;
}

}  // namespace sd
