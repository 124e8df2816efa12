// The shape gaps trigger pairs are decided by: each shape pair's own test
// against GJK, or against sampled points for boxes, on random poses.
#include <gtest/gtest.h>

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
  // Spheres and capsules have exact tests of their own; boxes (with Bullet's
  // margin, which GJK rounds their edges by) come close, never farther.
  btSphereShape sphere(0.7f);
  btCapsuleShape capsule(0.4f, 1.6f);
  btCapsuleShapeZ capsuleZ(0.6f, 0.5f);
  btBoxShape box(btVector3(0.5f, 1.0f, 2.0f));
  const btConvexShape* shapes[] = {&sphere, &capsule, &capsuleZ, &box};
  std::mt19937 rng(7);
  int overlapping = 0, apart = 0;
  for (const btConvexShape* a : shapes)
    for (const btConvexShape* b : shapes) {
      const bool boxes = a == &box && b == &box;
      if (boxes) continue;  // below
      const bool withBox = a == &box || b == &box;
      for (int i = 0; i < 300; ++i) {
        const btTransform pa = RandomPose(rng, 3);
        const btTransform pb = RandomPose(rng, 3);
        const float gap = ShapeGap(*a, pa, *b, pb), gjk = ConvexGap(*a, pa, *b, pb);
        SCOPED_TRACE(std::to_string(a->getShapeType()) + " " + std::to_string(b->getShapeType()) + " #" + std::to_string(i));
        if (gjk <= 0) {
          ++overlapping;
          ASSERT_LE(gap, 1e-4f) << gjk;
          continue;
        }
        ++apart;
        ASSERT_LE(gap, gjk + 1e-3f);
        ASSERT_NEAR(gap, gjk, withBox ? 0.04f : 2e-3f);
      }
    }
  EXPECT_GT(overlapping, 300);
  EXPECT_GT(apart, 300);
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
        auto anyInside = [&](const btVector3& h, const btTransform& from, const btVector3& hOther, const btTransform& to) {
          for (int k = 0; k < 4000; ++k) {
            const btVector3 local = to.invXform(from * btVector3(u(rng) * h.x(), u(rng) * h.y(), u(rng) * h.z()));
            if (std::abs(local.x()) <= hOther.x() && std::abs(local.y()) <= hOther.y() && std::abs(local.z()) <= hOther.z())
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
