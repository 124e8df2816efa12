// World poses through a chain of parents: the matrix, the point and vector
// transforms (both ways) and the rotation must be exactly what composing the full 4x4
// translate * rotate * scale matrices gives (replays and fingerprints
// depend on every bit), under turns, uneven and mirroring scales.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

struct LocalPose {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};

Mat4 Reference(const LocalPose& p) {
  return glm::translate(Mat4(1), p.position) * glm::mat4_cast(glm::normalize(p.rotation)) *
         glm::scale(Mat4(1), p.scale);
}

// Equal entry by entry (0 and -0 are the same pose).
void ExpectSame(const Mat4& want, const Mat4& got) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(want[c][r], got[c][r]) << "column " << c << " row " << r;
}

// Builds the chain under a fresh world and checks every link against the
// product of the full matrices.
void CheckChain(const std::vector<LocalPose>& chain) {
  test::TestWorld w;
  GameObject* parent = nullptr;
  Mat4 want(1);
  Quat rotation(1, 0, 0, 0);
  const Vec3 point(0.3f, -1.7f, 2.9f);
  for (const LocalPose& p : chain) {
    GameObject* o = w.scene().CreateObject("Link", parent);
    o->transform().SetLocalPosition(p.position);
    o->transform().SetLocalRotation(p.rotation);
    o->transform().SetLocalScale(p.scale);
    want = want * Reference(p);
    rotation = parent ? glm::normalize(rotation * glm::normalize(p.rotation)) : glm::normalize(p.rotation);
    const Transform& t = o->transform();
    ExpectSame(want, t.localToWorldMatrix());
    EXPECT_EQ(Vec3(want * Vec4(point, 1)), t.TransformPoint(point));
    EXPECT_EQ(Vec3(want * Vec4(point, 0)), t.TransformVector(point));
    EXPECT_EQ(Vec3(want[3]), t.position());
    EXPECT_EQ(rotation, t.rotation());
    if (glm::determinant(want) != 0) {
      EXPECT_EQ(Vec3(glm::inverse(want) * Vec4(point, 1)), t.InverseTransformPoint(point));
    }
    parent = o;
  }
}

}  // namespace

TEST(TransformWorld, ChainsComposeExactlyAsFullMatrices) {
  const std::vector<LocalPose> chains[] = {
      {{{1, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}},
       {{0.5f, -1, 0}, glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 3))), {2, 2, 2}},
       {{-3, 0.25f, 7}, glm::angleAxis(-2.1f, Vec3(0, 1, 0)), {1, 1, 1}}},
      // Uneven scales under turns (the world matrix shears).
      {{{1e4f, -3e3f, 12.5f}, glm::angleAxis(1.3f, Vec3(0, 0, 1)), {4, 1, 0.5f}},
       {{0.3f, 0.1f, -0.7f}, glm::angleAxis(0.4f, glm::normalize(Vec3(-1, 1, 0))), {0.2f, 3, 1}},
       {{1.1f, 2.2f, 3.3f}, glm::angleAxis(2.9f, glm::normalize(Vec3(3, -1, 2))), {1.5f, 0.7f, 2.5f}}},
      // Mirroring and zero scales, and a rotation given unnormalised.
      {{{0, 0, 0}, Quat(2, 0.1f, -0.3f, 0.5f), {-1, 1, 1}},
       {{5, 5, 5}, glm::angleAxis(3.1f, Vec3(1, 0, 0)), {1, -2, 0}},
       {{-0.0f, 0, 1}, Quat(1, 0, 0, 0), {-3, -3, 3}}},
  };
  for (const auto& chain : chains) CheckChain(chain);
}

// Rounding shows only in the order of the sums: many arbitrary chains,
// from a fixed seed, far from the origin and near it.
TEST(TransformWorld, ArbitraryChainsComposeExactlyAsFullMatrices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1), size(0.1f, 3);
  for (int n = 0; n < 40; ++n) {
    std::vector<LocalPose> chain;
    for (int depth = 0; depth < 4; ++depth) {
      const float reach = depth == 0 ? 5000.0f : 10.0f;
      chain.push_back({Vec3(unit(rng), unit(rng), unit(rng)) * reach, Quat(unit(rng), unit(rng), unit(rng), unit(rng)),
                       Vec3(size(rng), size(rng), size(rng)) * (unit(rng) < -0.8f ? -1.0f : 1.0f)});
    }
    CheckChain(chain);
  }
}

// A parent that moves after its child was read makes the child's world pose
// current again, however many levels down.
TEST(TransformWorld, AMovedParentIsSeenThroughTheChain) {
  test::TestWorld w;
  GameObject* a = w.scene().CreateObject("A");
  GameObject* b = w.scene().CreateObject("B", a);
  GameObject* c = w.scene().CreateObject("C", b);
  b->transform().SetLocalPosition({1, 0, 0});
  c->transform().SetLocalPosition({0, 1, 0});
  EXPECT_EQ(c->transform().position(), Vec3(1, 1, 0));
  const uint64_t stamp = c->transform().changeStamp();
  a->transform().SetLocalScale({2, 2, 2});
  a->transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
  EXPECT_NE(c->transform().changeStamp(), stamp);
  const Vec3 p = c->transform().position();
  EXPECT_NEAR(p.x, -2, 1e-5f);
  EXPECT_NEAR(p.y, 2, 1e-5f);
  EXPECT_NEAR(c->transform().lossyScale().x, 2, 0);
}

// Points taken into one space after another: each must use its own space's
// inverse, whether the spaces share an origin, a transform or an address.
TEST(TransformWorld, EachSpaceTakesPointsThroughItsOwnInverse) {
  test::TestWorld w;
  Transform& a = w.scene().CreateObject("A")->transform();
  Transform& b = w.scene().CreateObject("B")->transform();
  a.SetLocalPosition({4, 5, 6});
  b.SetLocalPosition({4, 5, 6});
  a.SetLocalRotation(glm::angleAxis(0.5f, Vec3(0, 1, 0)));
  b.SetLocalRotation(glm::angleAxis(-1.2f, Vec3(1, 0, 0)));
  b.SetLocalScale({1, 2, 0.5f});
  const Vec3 point(1.5f, -2, 0.25f);
  auto expectInverse = [&](const Transform& t) {
    EXPECT_EQ(Vec3(glm::inverse(t.localToWorldMatrix()) * Vec4(point, 1)), t.InverseTransformPoint(point));
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expectInverse(a);
    expectInverse(b);
    expectInverse(a);
    a.SetLocalRotation(glm::angleAxis(2.0f, Vec3(0, 0, 1)));  // the same transform, another space
    expectInverse(a);
    // A child placed by a world point lands there through its parent's inverse.
    GameObject* child = w.scene().CreateObject("Child", &b.gameObject());
    child->transform().SetPosition(point);
    EXPECT_EQ(Vec3(glm::inverse(b.localToWorldMatrix()) * Vec4(point, 1)), child->transform().localPosition());
  }
}
