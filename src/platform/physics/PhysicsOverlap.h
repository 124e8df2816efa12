#pragma once
// How far apart two collider shapes stand: what trigger pairs are decided by.
// A trigger only needs to know whether it overlaps, never where or how deep,
// so no contact points are made for it.

#include "platform/physics/PhysicsInternal.h"

namespace sd::physics_detail {

// The gap between two convex shapes (boxes, spheres, capsules) at these
// poses: positive when apart, zero or less when they touch or overlap (the
// depth is not measured: any overlap reads as 0 or less).
float ShapeGap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
               const btTransform& poseB);
// Whether the gap between two shapes is at most `limit`: the answer of
// ShapeGap(...) <= limit, found more cheaply where bounds settle it.
bool ShapesWithin(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                  const btTransform& poseB, float limit);
// The same for any two convex shapes by GJK alone (what ShapeGap falls back
// on for pairs it has no closer test for).
float ConvexGap(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b, const btTransform& poseB);

}  // namespace sd::physics_detail
