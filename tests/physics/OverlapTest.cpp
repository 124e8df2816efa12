// The shape gaps trigger pairs are decided by: each shape pair's own test
// against GJK for round shapes, and against brute force where a box is one
// side (GJK, in Bullet, misjudges some box poses), on random poses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "platform/physics/PhysicsOverlap.h"

using namespace sd::physics_detail;

namespace {

btTransform RandomPose(std::mt19937& rng, float spread) {
  std::uniform_real_distribution<float> u(-1, 1);
  btQuaternion q(u(rng), u(rng), u(rng), u(rng) + 1.5f);
  q.normalize();
  return btTransform(q, btVector3(u(rng), u(rng), u(rng)) * spread);
}

}  // namespace

TEST(ShapeGap, RoundShapesAgreeWithGjk) {
  // Spheres and capsules have exact tests of their own; GJK is exact for
  // them too (their cores are points and segments).
  btSphereShape sphere(0.7f);
  btCapsuleShape capsule(0.4f, 1.6f);
  btCapsuleShapeZ capsuleZ(0.6f, 0.5f);
  const btConvexShape* shapes[] = {&sphere, &capsule, &capsuleZ};
  std::mt19937 rng(7);
  int overlapping = 0, apart = 0;
  for (const btConvexShape* a : shapes)
    for (const btConvexShape* b : shapes)
      for (int i = 0; i < 300; ++i) {
        const btTransform pa = RandomPose(rng, 3);
        const btTransform pb = RandomPose(rng, 3);
        const float gap = ShapeGap(*a, pa, *b, pb), gjk = ConvexGap(*a, pa, *b, pb);
        SCOPED_TRACE(std::to_string(a->getShapeType()) + " " + std::to_string(b->getShapeType()) + " #" +
                     std::to_string(i));
        if (gjk <= 0) {
          ++overlapping;
          ASSERT_LE(gap, 1e-4f) << gjk;
          continue;
        }
        ++apart;
        ASSERT_NEAR(gap, gjk, 2e-3f);
      }
  EXPECT_GT(overlapping, 80);
  EXPECT_GT(apart, 1000);
}

TEST(ShapeGap, RoundShapesAndBoxesAgreeWithADenseSearch) {
  // A sphere's or capsule's core against a box: the least distance over many
  // points along the core, less the radius.
  btBoxShape box(btVector3(0.5f, 1.0f, 2.0f));
  btSphereShape sphere(0.7f);
  btCapsuleShape capsule(0.4f, 1.6f);
  btCapsuleShapeX capsuleX(0.3f, 3.0f);
  const btConvexShape* rounds[] = {&sphere, &capsule, &capsuleX};
  std::mt19937 rng(5);
  int overlapping = 0, apart = 0;
  for (const btConvexShape* r : rounds)
    for (int i = 0; i < 300; ++i) {
      const btTransform pr = RandomPose(rng, 3);
      const btTransform pb = RandomPose(rng, 3);
      btVector3 p = pr.getOrigin(), q = p;
      btScalar radius = r == static_cast<const btConvexShape*>(&sphere) ? sphere.getRadius() : 0;
      if (r != &sphere) {
        const auto* c = static_cast<const btCapsuleShape*>(r);
        btVector3 half(0, 0, 0);
        half[c->getUpAxis()] = c->getHalfHeight();
        p = pr * -half;
        q = pr * half;
        radius = c->getRadius();
      }
      const btVector3 h = box.getHalfExtentsWithMargin();
      btScalar best = 1e30f;
      for (int k = 0; k <= 4000; ++k) {
        const btVector3 x = pb.invXform(p + (q - p) * (btScalar(k) / 4000));
        const btVector3 n(std::clamp(x.x(), -h.x(), h.x()), std::clamp(x.y(), -h.y(), h.y()),
                          std::clamp(x.z(), -h.z(), h.z()));
        best = std::min(best, (x - n).length());
      }
      const float expected = static_cast<float>(best - radius);
      const float gap = ShapeGap(*r, pr, box, pb);
      SCOPED_TRACE(std::to_string(r->getShapeType()) + " #" + std::to_string(i));
      if (best == 0) {
        ++overlapping;
        ASSERT_LT(gap, -radius + 1e-4f);  // the core reaches into the box
        continue;
      }
      expected <= 0 ? ++overlapping : ++apart;
      ASSERT_NEAR(gap, expected, 1e-3f);
      ASSERT_NEAR(ShapeGap(box, pb, *r, pr), gap, 1e-6f);  // either order
    }
  EXPECT_GT(overlapping, 100);
  EXPECT_GT(apart, 100);
}

TEST(ShapeGap, BoxesOverlapExactlyWhenAPointOfOneLiesInTheOther) {
  // Boxes by separating axes against a count of sample points of each inside
  // the other (thin and long boxes included, where GJK is least reliable).
  const btVector3 sizes[] = {{0.5f, 1.0f, 2.0f}, {3.0f, 0.2f, 1.5f}, {8.0f, 3.5f, 30.0f}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  int overlapping = 0, apart = 0;
  for (const btVector3& ha : sizes)
    for (const btVector3& hb : sizes) {
      btBoxShape a(ha), b(hb);
      for (int i = 0; i < 150; ++i) {
        const btTransform pa = RandomPose(rng, 4);
        const btTransform pb = RandomPose(rng, 4);
        const float gap = ShapeGap(a, pa, b, pb);
        auto anyInside = [&](const btVector3& h, const btTransform& from, const btVector3& hOther,
                             const btTransform& to) {
          for (int k = 0; k < 4000; ++k) {
            const btVector3 local = to.invXform(from * btVector3(u(rng) * h.x(), u(rng) * h.y(), u(rng) * h.z()));
            if (std::abs(local.x()) <= hOther.x() && std::abs(local.y()) <= hOther.y() &&
                std::abs(local.z()) <= hOther.z())
              return true;
          }
          return false;
        };
        const bool sampled = anyInside(ha, pa, hb, pb) || anyInside(hb, pb, ha, pa);
        SCOPED_TRACE("#" + std::to_string(i));
        if (sampled) {
          ++overlapping;
          ASSERT_LE(gap, 0);
        } else if (gap > 0) {
          ++apart;
        }
        // The gap never exceeds the distance between the centres' boxes' nearest corners.
        ASSERT_LE(gap, (pa.getOrigin() - pb.getOrigin()).length());
      }
    }
  EXPECT_GT(overlapping, 200);
  EXPECT_GT(apart, 200);
}

TEST(ShapeGap, KnownGaps) {
  btBoxShape unit(btVector3(0.5f, 0.5f, 0.5f));
  btSphereShape ball(0.5f);
  btCapsuleShape pill(0.5f, 1.0f);  // y from -1 to 1
  const btTransform at0 = btTransform::getIdentity();
  auto at = [](float x, float y, float z) { return btTransform(btQuaternion::getIdentity(), btVector3(x, y, z)); };
  struct Case {
    const char* name;
    const btCollisionShape* a;
    const btCollisionShape* b;
    btTransform pb;
    float gap;
  };
  const btTransform turned(btQuaternion(btVector3(0, 0, 1), SIMD_PI / 4), btVector3(2, 0, 0));
  const Case cases[] = {
      {"boxes a face apart", &unit, &unit, at(1.25f, 0, 0), 0.25f},
      {"boxes overlapping", &unit, &unit, at(0.9f, 0.2f, 0), -0.1f},
      {"a box and its turned twin, corner first", &unit, &unit, turned, 2 - 0.5f - std::sqrt(0.5f)},
      {"balls", &ball, &ball, at(0, 3, 0), 2.0f},
      {"a ball beside a box edge", &ball, &unit, at(1.5f, 1.5f, 0), std::sqrt(2.0f) - 0.5f},
      {"a ball inside a box", &ball, &unit, at(0.1f, 0, 0), -0.5f},
      {"a pill above a ball", &pill, &ball, at(0, 3.0f, 0), 1.5f},
      {"pills side by side", &pill, &pill, at(1.5f, 0.3f, 0), 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(ShapeGap(*c.a, at0, *c.b, c.pb), c.gap, 1e-4f) << c.name;
}

TEST(ShapeGap, WithinAgreesWithTheGapForEveryShapePair) {
  // The bounds that settle most capsule and box pairs early must give the
  // gap's own answer, for poses near the surface as well as deep or far.
  btBoxShape box(btVector3(0.5f, 1.0f, 2.0f));
  btBoxShape thin(btVector3(3.0f, 0.05f, 3.0f));
  btSphereShape sphere(0.7f);
  btCapsuleShape capsule(0.4f, 1.6f);
  btCapsuleShapeZ capsuleZ(0.6f, 2.5f);
  const btCollisionShape* shapes[] = {&box, &thin, &sphere, &capsule, &capsuleZ};
  std::mt19937 rng(11);
  int yes = 0, no = 0;
  for (const btCollisionShape* a : shapes)
    for (const btCollisionShape* b : shapes)
      for (int i = 0; i < 400; ++i) {
        const btTransform pa = RandomPose(rng, 3), pb = RandomPose(rng, 3);
        const float gap = ShapeGap(*a, pa, *b, pb);
        // Limits on both sides of the gap, and the two the world uses.
        for (float limit : {1e-3f, 0.02f, gap - 1e-3f, gap + 1e-3f, gap + 0.5f}) {
          const bool within = ShapesWithin(*a, pa, *b, pb, limit);
          ASSERT_EQ(within, gap <= limit)
              << a->getShapeType() << " " << b->getShapeType() << " #" << i << " gap " << gap << " limit " << limit;
          within ? ++yes : ++no;
        }
      }
  EXPECT_GT(yes, 5000);
  EXPECT_GT(no, 5000);
}

TEST(ShapeGap, ASphereIsReadOnlyAtItsCentreAgainstSpheresBoxesAndCapsules) {
  // The world tests a sphere child of a body at its centre alone, with no
  // turned basis, against these shapes; the answer must be the bitwise same
  // as at the full pose. Capsules along other axes (and any shape GJK
  // decides) read the sphere's basis, so they are not among them.
  btBoxShape box(btVector3(0.5f, 1.0f, 2.0f));
  btSphereShape sphere(0.7f), small(0.2f);
  btCapsuleShape capsule(0.4f, 1.6f);
  const btCollisionShape* others[] = {&box, &sphere, &capsule};
  std::mt19937 rng(13);
  int near = 0;
  for (const btCollisionShape* other : others)
    for (int i = 0; i < 500; ++i) {
      const btTransform turned = RandomPose(rng, 2), po = RandomPose(rng, 2);
      const btTransform centreOnly(btMatrix3x3::getIdentity(), turned.getOrigin());
      const float gap = ShapeGap(small, turned, *other, po);
      SCOPED_TRACE(std::to_string(other->getShapeType()) + " #" + std::to_string(i));
      ASSERT_EQ(std::bit_cast<uint32_t>(gap), std::bit_cast<uint32_t>(ShapeGap(small, centreOnly, *other, po)));
      ASSERT_EQ(std::bit_cast<uint32_t>(ShapeGap(*other, po, small, turned)),
                std::bit_cast<uint32_t>(ShapeGap(*other, po, small, centreOnly)));
      for (float limit : {1e-3f, 0.02f, gap})
        for (bool sphereFirst : {true, false})
          ASSERT_EQ(sphereFirst ? ShapesWithin(small, turned, *other, po, limit)
                                : ShapesWithin(*other, po, small, turned, limit),
                    sphereFirst ? ShapesWithin(small, centreOnly, *other, po, limit)
                                : ShapesWithin(*other, po, small, centreOnly, limit));
      if (gap < 0.5f) ++near;
    }
  EXPECT_GT(near, 200);
}
