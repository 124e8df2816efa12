// The contact algorithms for bodies of one solid collider must find exactly
// what Bullet's compound algorithms find: the same manifolds, points,
// normals, depths and child indices, step after step, as the shapes close,
// rest, tip over, are torn apart in one step and part again.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

using namespace sd::physics_detail;

namespace {

struct Rig {
  btDefaultCollisionConfiguration config{CollisionPools()};
  btCollisionDispatcher dispatcher{&config};
  std::unique_ptr<SolidAlgorithms> lone;
  explicit Rig(bool withLone) {
    if (withLone) lone = std::make_unique<SolidAlgorithms>(dispatcher, config);
  }
};

// A body as the world builds it: a compound of its solid colliders.
std::unique_ptr<btCompoundShape> Compound(std::vector<std::pair<btTransform, btCollisionShape*>> children) {
  auto c = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
  for (auto& [t, s] : children) c->addChildShape(t, s);
  return c;
}

btTransform At(btVector3 p, btQuaternion q = btQuaternion::getIdentity()) { return btTransform(q, p); }

// Whether both dispatchers hold the same manifolds, bit for bit (each
// difference is reported).
bool SameManifolds(btCollisionDispatcher& a, btCollisionDispatcher& b, int step) {
  SCOPED_TRACE(step);
  const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  EXPECT_EQ(a.getNumManifolds(), b.getNumManifolds());
  for (int i = 0; i < std::min(a.getNumManifolds(), b.getNumManifolds()); ++i) {
    const btPersistentManifold* ma = a.getManifoldByIndexInternal(i);
    const btPersistentManifold* mb = b.getManifoldByIndexInternal(i);
    EXPECT_EQ(ma->getBody0(), mb->getBody0());
    EXPECT_EQ(ma->getNumContacts(), mb->getNumContacts());
    for (int p = 0; p < std::min(ma->getNumContacts(), mb->getNumContacts()); ++p) {
      const btManifoldPoint& x = ma->getContactPoint(p);
      const btManifoldPoint& y = mb->getContactPoint(p);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(x.getPositionWorldOnA()[k], y.getPositionWorldOnA()[k]);
        EXPECT_EQ(x.getPositionWorldOnB()[k], y.getPositionWorldOnB()[k]);
        EXPECT_EQ(x.m_normalWorldOnB[k], y.m_normalWorldOnB[k]);
        EXPECT_EQ(x.m_localPointA[k], y.m_localPointA[k]);
      }
      EXPECT_EQ(x.getDistance(), y.getDistance());
      EXPECT_EQ(x.m_index0, y.m_index0);
      EXPECT_EQ(x.m_index1, y.m_index1);
      EXPECT_EQ(x.m_lifeTime, y.m_lifeTime);
    }
  }
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failures;
}

}  // namespace

TEST(SolidAlgorithms, FindWhatBulletsCompoundAlgorithmsFind) {
  btCapsuleShape capsule(0.6f, 1.4f);
  btBoxShape brick(btVector3(0.5f, 0.5f, 0.5f));
  btSphereShape ball(0.5f);
  btBoxShape ground(btVector3(6, 0.5f, 6));
  brick.setMargin(0.04f);
  ground.setMargin(0.04f);
  // A figure stands on its feet: its capsule sits above the body's origin.
  auto figure = Compound({{At({0, 1.3f, 0}), &capsule}});
  auto figure2 = Compound({{At({0, 1.3f, 0}), &capsule}});
  auto block = Compound({{btTransform::getIdentity(), &brick}});
  auto block2 = Compound({{btTransform::getIdentity(), &brick}});
  auto pebble = Compound({{At({0.2f, 0, 0}), &ball}});
  auto dumbbell = Compound({{At({-1, 0, 0}), &ball}, {At({1, 0, 0}), &ball}});  // left to Bullet

  struct Case {
    const char* name;
    btCollisionShape* moving;
    btCollisionShape* still;
    bool movingFirst;
    bool lone;  // handled by the lone-child algorithms
  };
  const Case cases[] = {
      {"figure on the ground", figure.get(), &ground, true, true},
      {"ground under the figure", figure.get(), &ground, false, true},
      {"figure against a figure", figure.get(), figure2.get(), true, true},
      {"brick on a brick", block.get(), block2.get(), true, true},
      {"brick on the ground", block.get(), &ground, false, true},
      {"pebble on the ground", pebble.get(), &ground, true, true},
      {"dumbbell on the ground", dumbbell.get(), &ground, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig bullet(false), ours(true);
    btCollisionObject moving, still;
    moving.setCollisionShape(c.moving);
    still.setCollisionShape(c.still);
    still.setWorldTransform(At({0.3f, -0.5f, 0.1f}, btQuaternion(btVector3(0, 1, 0), 0.2f)));
    btCollisionObject* first = c.movingFirst ? &moving : &still;
    btCollisionObject* second = c.movingFirst ? &still : &moving;
    btCollisionAlgorithm* algos[2] = {nullptr, nullptr};
    btDispatcherInfo info;
    for (int step = 0; step < 240; ++step) {
      // Down onto the still shape, tipping and sliding, then up and away, and back.
      const float t = static_cast<float>(step);
      const float y = 1.5f - 2.2f * std::sin(t * 0.026f) + (step > 170 ? (t - 170) * 0.08f : 0);
      // For a few steps mid-contact it is carried far off in one go (the
      // child pair must go at once) and back.
      const float away = step >= 60 && step < 64 ? 40.0f : 0.0f;
      moving.setWorldTransform(At({0.4f * std::sin(t * 0.07f) + away, y, 0.2f * std::cos(t * 0.05f)},
                                  btQuaternion(btVector3(1, 0, 0.3f).normalized(), 0.6f * std::sin(t * 0.04f))));
      Rig* rigs[2] = {&bullet, &ours};
      for (int r = 0; r < 2; ++r) {
        btCollisionObjectWrapper w0(nullptr, first->getCollisionShape(), first, first->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, second->getCollisionShape(), second, second->getWorldTransform(), -1, -1);
        if (!algos[r]) algos[r] = rigs[r]->dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        btManifoldResult result(&w0, &w1);
        algos[r]->processCollision(&w0, &w1, info, &result);
      }
      if (!SameManifolds(bullet.dispatcher, ours.dispatcher, step)) break;
    }
    // The two really took different paths where they should.
    EXPECT_NE(dynamic_cast<btCompoundCollisionAlgorithm*>(algos[0]), nullptr);
    EXPECT_EQ(dynamic_cast<btCompoundCollisionAlgorithm*>(algos[1]) == nullptr, c.lone);
    for (int r = 0; r < 2; ++r) {
      Rig& rig = r == 0 ? bullet : ours;
      algos[r]->~btCollisionAlgorithm();
      rig.dispatcher.freeCollisionAlgorithm(algos[r]);
      EXPECT_EQ(rig.dispatcher.getNumManifolds(), 0);  // a child pair's manifold goes with it
    }
  }
}
