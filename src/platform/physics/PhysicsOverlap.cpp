#include "platform/physics/PhysicsOverlap.h"

#include <algorithm>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace sd::physics_detail {
namespace {

// A box's full half size: Bullet keeps its margin inside it.
btVector3 HalfSize(const btBoxShape& box) { return box.getHalfExtentsWithMargin(); }

float SphereSphere(const btSphereShape& a, const btTransform& pa, const btSphereShape& b, const btTransform& pb) {
  return (pa.getOrigin() - pb.getOrigin()).length() - a.getRadius() - b.getRadius();
}

float SphereBox(const btSphereShape& s, const btTransform& ps, const btBoxShape& box, const btTransform& pb) {
  const btVector3 c = pb.invXform(ps.getOrigin());  // the centre in the box's frame
  const btVector3 h = HalfSize(box);
  const btVector3 nearest(std::clamp(c.x(), -h.x(), h.x()), std::clamp(c.y(), -h.y(), h.y()),
                          std::clamp(c.z(), -h.z(), h.z()));
  return (c - nearest).length() - s.getRadius();  // a centre inside the box reads as -radius
}

}  // namespace

float ShapeGap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b, const btTransform& poseB) {
  const int ta = a.getShapeType(), tb = b.getShapeType();
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
    return SphereSphere(static_cast<const btSphereShape&>(a), poseA, static_cast<const btSphereShape&>(b), poseB);
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return SphereBox(static_cast<const btSphereShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB);
  if (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
    return SphereBox(static_cast<const btSphereShape&>(b), poseB, static_cast<const btBoxShape&>(a), poseA);
  if (!a.isConvex() || !b.isConvex()) return 1e30f;  // never built for colliders
  // Any other pair of convex shapes: the distance between their cores (GJK,
  // no penetration depth), less the margins Bullet rounds them by.
  const auto& ca = static_cast<const btConvexShape&>(a);
  const auto& cb = static_cast<const btConvexShape&>(b);
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = poseB.getOrigin() - poseA.getOrigin();
  if (btGjkEpaSolver2::Distance(&ca, poseA, &cb, poseB, guess, r))
    return static_cast<float>(r.distance - ca.getMargin() - cb.getMargin());
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return -1.0f;
  // GJK gave up on a degenerate case: ask the full test, margins included.
  return btGjkEpaSolver2::Penetration(&ca, poseA, &cb, poseB, guess, r) ? -1.0f : 1.0f;
}

}  // namespace sd::physics_detail
