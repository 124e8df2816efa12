#include "platform/physics/PhysicsOverlap.h"

#include <algorithm>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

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

// Two boxes by the separating axes (the faces of each and the cross products
// of their edges): the largest separation along any of them, exact when
// they part across a face and never more than the true gap otherwise.
class BoxAxes {
 public:
  BoxAxes(const btBoxShape& a, const btTransform& pa, const btBoxShape& b, const btTransform& pb)
      : ha_(HalfSize(a)), hb_(HalfSize(b)), d_(pb.getOrigin() - pa.getOrigin()) {
    for (int i = 0; i < 3; ++i) {
      axA_[i] = pa.getBasis().getColumn(i);
      axB_[i] = pb.getBasis().getColumn(i);
    }
  }
  // The largest separation along the six face axes.
  float Faces() {
    for (int i = 0; i < 3; ++i) {
      Test(axA_[i]);
      Test(axB_[i]);
    }
    return best_;
  }
  // Then along the edges' cross products, while no axis has shown more than `stopAbove`.
  float Edges(float stopAbove) {
    for (int i = 0; i < 3 && best_ <= stopAbove; ++i)
      for (int j = 0; j < 3; ++j) {
        const btVector3 l = axA_[i].cross(axB_[j]);
        const btScalar len2 = l.length2();
        if (len2 > 1e-6f) Test(l / std::sqrt(len2));  // parallel edges add nothing the faces did not
      }
    return best_;
  }

 private:
  static btScalar Extent(const btVector3 (&ax)[3], const btVector3& h, const btVector3& l) {
    return h.x() * std::abs(ax[0].dot(l)) + h.y() * std::abs(ax[1].dot(l)) + h.z() * std::abs(ax[2].dot(l));
  }
  void Test(const btVector3& l) {
    const float sep = static_cast<float>(std::abs(d_.dot(l)) - Extent(axA_, ha_, l) - Extent(axB_, hb_, l));
    best_ = std::max(best_, sep);
  }
  btVector3 axA_[3], axB_[3];
  btVector3 ha_, hb_, d_;
  float best_ = -1e30f;
};

float BoxBox(const btBoxShape& a, const btTransform& pa, const btBoxShape& b, const btTransform& pb) {
  BoxAxes axes(a, pa, b, pb);
  const float faces = axes.Faces();
  return faces > 0 ? faces : axes.Edges(1e30f);
}

// Whether a point (world) lies inside a box.
bool CentreInside(const btVector3& centre, const btBoxShape& box, const btTransform& pose) {
  const btVector3 c = pose.invXform(centre);
  const btVector3 h = HalfSize(box);
  return std::abs(c.x()) <= h.x() && std::abs(c.y()) <= h.y() && std::abs(c.z()) <= h.z();
}

// Whether the point of box `b` nearest to the centre of box `a` lies inside
// `a`: then the two share it.
bool NearestInside(const btBoxShape& a, const btTransform& pa, const btBoxShape& b, const btTransform& pb) {
  const btVector3 c = pb.invXform(pa.getOrigin());
  const btVector3 h = HalfSize(b);
  const btVector3 nearest(std::clamp(c.x(), -h.x(), h.x()), std::clamp(c.y(), -h.y(), h.y()),
                          std::clamp(c.z(), -h.z(), h.z()));
  return CentreInside(pb * nearest, a, pa);
}

// Whether two boxes come within `limit` (as BoxBox reads it). Two boxes
// that share a point overlap, and every axis then reads 0 or less: a box
// whose centre, or whose point nearest the other's centre, lies inside the
// other needs no edge axes (the faces alone decide boxes apart across a
// face); otherwise the edges are tested only while no axis has shown more
// than the limit.
bool BoxBoxWithin(const btBoxShape& a, const btTransform& pa, const btBoxShape& b, const btTransform& pb, float limit) {
  if (limit >= 0 && (CentreInside(pb.getOrigin(), a, pa) || CentreInside(pa.getOrigin(), b, pb))) return true;
  BoxAxes axes(a, pa, b, pb);
  const float faces = axes.Faces();
  if (faces > 0) return faces <= limit;
  if (limit >= 0 && (NearestInside(a, pa, b, pb) || NearestInside(b, pb, a, pa))) return true;
  return axes.Edges(limit) <= limit;
}

// A capsule's core: the segment its spheres' centres run along.
struct Segment {
  btVector3 p, q;
};
Segment CoreOf(const btCapsuleShape& c, const btTransform& pose) {
  btVector3 half(0, 0, 0);
  half[c.getUpAxis()] = c.getHalfHeight();
  return {pose * -half, pose * half};
}

// The closest distance between two segments.
float SegmentSegment(const Segment& s1, const Segment& s2) {
  const btVector3 d1 = s1.q - s1.p, d2 = s2.q - s2.p, r = s1.p - s2.p;
  const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
  btScalar u = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return static_cast<float>(r.length());
  if (a <= 1e-12f) {
    t = std::clamp<btScalar>(f / e, 0, 1);
  } else {
    const btScalar c = d1.dot(r);
    if (e <= 1e-12f) {
      u = std::clamp<btScalar>(-c / a, 0, 1);
    } else {
      const btScalar b = d1.dot(d2), denom = a * e - b * b;
      u = denom > 1e-12f ? std::clamp<btScalar>((b * f - c * e) / denom, 0, 1) : 0;
      t = (b * u + f) / e;
      if (t < 0) {
        t = 0;
        u = std::clamp<btScalar>(-c / a, 0, 1);
      } else if (t > 1) {
        t = 1;
        u = std::clamp<btScalar>((b - c) / a, 0, 1);
      }
    }
  }
  return static_cast<float>(((s1.p + d1 * u) - (s2.p + d2 * t)).length());
}

float PointSegment(const btVector3& x, const Segment& s) {
  const btVector3 d = s.q - s.p;
  const btScalar len2 = d.length2();
  const btScalar u = len2 > 1e-12f ? std::clamp<btScalar>((x - s.p).dot(d) / len2, 0, 1) : 0;
  return static_cast<float>((x - (s.p + d * u)).length());
}

bool IsCapsule(int type) { return type == CAPSULE_SHAPE_PROXYTYPE; }

// A capsule and a box: the distance from the box to the capsule's core
// segment is convex along the segment, so a golden-section search finds its
// least value (to well under a micrometre on any collider's segment).
// A point's signed distance to a box centred at the origin (negative
// inside: the depth to the nearest face). It is convex and changes no faster
// than the point moves.
btScalar BoxDistance(const btVector3& x, const btVector3& h) {
  const btVector3 nearest(std::clamp(x.x(), -h.x(), h.x()), std::clamp(x.y(), -h.y(), h.y()),
                          std::clamp(x.z(), -h.z(), h.z()));
  const btScalar d = (x - nearest).length();
  if (d > 0) return d;
  return -std::min({h.x() - std::abs(x.x()), h.y() - std::abs(x.y()), h.z() - std::abs(x.z())});
}

// A capsule's core in a box's frame.
struct CoreInBox {
  btVector3 p, q, h;
  btScalar radius;
  btScalar at(btScalar t) const { return BoxDistance(p + (q - p) * t, h); }
};

CoreInBox CoreIn(const btCapsuleShape& c, const btTransform& pc, const btBoxShape& box, const btTransform& pb) {
  const Segment core = CoreOf(c, pc);
  return {pb.invXform(core.p), pb.invXform(core.q), HalfSize(box), c.getRadius()};
}

// A capsule and a box: the distance from the box to the capsule's core
// segment is convex along the segment, so a golden-section search finds its
// least value (to well under a micrometre on any collider's segment).
float CapsuleBox(const CoreInBox& k) {
  constexpr btScalar kGolden = 0.6180339887f;
  btScalar lo = 0, hi = 1;
  btScalar a = hi - (hi - lo) * kGolden, b = lo + (hi - lo) * kGolden;
  btScalar fa = k.at(a), fb = k.at(b);
  for (int i = 0; i < 40 && hi - lo > 1e-7f; ++i) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - (hi - lo) * kGolden;
      fa = k.at(a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + (hi - lo) * kGolden;
      fb = k.at(b);
    }
  }
  const btScalar best = std::min({fa, fb, k.at(0), k.at(1)});
  return static_cast<float>(best - k.radius);
}

float CapsuleBox(const btCapsuleShape& c, const btTransform& pc, const btBoxShape& box, const btTransform& pb) {
  return CapsuleBox(CoreIn(c, pc, box, pb));
}

// Whether a capsule comes within `limit` of a box. The ends and the middle
// of the core bound the least distance from above; from below, the distance
// changes no faster than the point moves along the core. Only a capsule
// near the box's surface needs the search.
bool CapsuleBoxWithin(const btCapsuleShape& c, const btTransform& pc, const btBoxShape& box, const btTransform& pb,
                      float limit) {
  const CoreInBox k = CoreIn(c, pc, box, pb);
  const btScalar reach = k.radius + limit;
  // The middle first: a capsule deep in a box needs no more.
  const btScalar fm = k.at(0.5f);
  if (fm <= reach) return true;
  const btScalar f0 = k.at(0);
  if (f0 <= reach) return true;
  const btScalar f1 = k.at(1);
  if (f1 <= reach) return true;
  const btScalar len = (k.q - k.p).length();
  if (std::max(fm - len / 2, (f0 + f1 - len) / 2) > reach) return false;
  return CapsuleBox(k) <= limit;
}

}  // namespace

float ShapeGap(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
               const btTransform& poseB) {
  const int ta = a.getShapeType(), tb = b.getShapeType();
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
    return SphereSphere(static_cast<const btSphereShape&>(a), poseA, static_cast<const btSphereShape&>(b), poseB);
  if (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return SphereBox(static_cast<const btSphereShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB);
  if (ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE)
    return SphereBox(static_cast<const btSphereShape&>(b), poseB, static_cast<const btBoxShape&>(a), poseA);
  if (ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return BoxBox(static_cast<const btBoxShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB);
  if (IsCapsule(ta) && IsCapsule(tb)) {
    const auto& ca = static_cast<const btCapsuleShape&>(a);
    const auto& cb = static_cast<const btCapsuleShape&>(b);
    return SegmentSegment(CoreOf(ca, poseA), CoreOf(cb, poseB)) - ca.getRadius() - cb.getRadius();
  }
  if (IsCapsule(ta) && tb == BOX_SHAPE_PROXYTYPE)
    return CapsuleBox(static_cast<const btCapsuleShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB);
  if (ta == BOX_SHAPE_PROXYTYPE && IsCapsule(tb))
    return CapsuleBox(static_cast<const btCapsuleShape&>(b), poseB, static_cast<const btBoxShape&>(a), poseA);
  if (IsCapsule(ta) && tb == SPHERE_SHAPE_PROXYTYPE) {
    const auto& c = static_cast<const btCapsuleShape&>(a);
    return PointSegment(poseB.getOrigin(), CoreOf(c, poseA)) - c.getRadius() -
           static_cast<const btSphereShape&>(b).getRadius();
  }
  if (ta == SPHERE_SHAPE_PROXYTYPE && IsCapsule(tb)) {
    const auto& c = static_cast<const btCapsuleShape&>(b);
    return PointSegment(poseA.getOrigin(), CoreOf(c, poseB)) - c.getRadius() -
           static_cast<const btSphereShape&>(a).getRadius();
  }
  if (!a.isConvex() || !b.isConvex()) return 1e30f;  // never built for colliders
  return ConvexGap(static_cast<const btConvexShape&>(a), poseA, static_cast<const btConvexShape&>(b), poseB);
}

bool ShapesWithin(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                  const btTransform& poseB, float limit) {
  const int ta = a.getShapeType(), tb = b.getShapeType();
  if (IsCapsule(ta) && tb == BOX_SHAPE_PROXYTYPE)
    return CapsuleBoxWithin(static_cast<const btCapsuleShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB,
                            limit);
  if (ta == BOX_SHAPE_PROXYTYPE && IsCapsule(tb))
    return CapsuleBoxWithin(static_cast<const btCapsuleShape&>(b), poseB, static_cast<const btBoxShape&>(a), poseA,
                            limit);
  if (ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)
    return BoxBoxWithin(static_cast<const btBoxShape&>(a), poseA, static_cast<const btBoxShape&>(b), poseB, limit);
  return ShapeGap(a, poseA, b, poseB) <= limit;
}

float ConvexGap(const btConvexShape& a, const btTransform& poseA, const btConvexShape& b, const btTransform& poseB) {
  // The distance between the cores (GJK, no penetration depth), less the
  // margins Bullet rounds them by.
  const btConvexShape& ca = a;
  const btConvexShape& cb = b;
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = poseB.getOrigin() - poseA.getOrigin();
  if (btGjkEpaSolver2::Distance(&ca, poseA, &cb, poseB, guess, r))
    return static_cast<float>(r.distance - ca.getMargin() - cb.getMargin());
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return -1.0f;
  // GJK gave up on a degenerate case: ask the full test, margins included.
  return btGjkEpaSolver2::Penetration(&ca, poseA, &cb, poseB, guess, r) ? -1.0f : 1.0f;
}

}  // namespace sd::physics_detail
