// The bounds the world hands its broadphase for an object it moved are the
// ones Bullet's own updateSingleAabb hands over, bit for bit; what Bullet
// answers in other ways (a moving dynamic body, bounds too large to track)
// is left to Bullet.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/PhysicsInternal.h"

using namespace sd;

namespace {

// Only Moving and Dynamic end up without Bullet's static flag. Plain keeps the flags a new
// btCollisionObject starts with, which include it, and StaticBody and Kinematic get it from their
// zero mass.
enum class Kind { Plain, Moving, Kinematic, StaticBody, Dynamic };  // Moving: a plain object not marked static

struct Case {
  const char* name;
  Kind kind;
  int shape;  // 0 capsule Y, 1 capsule X, 2 capsule Z, 3 sphere, 4 box, 5 huge box, 6 compound
  btVector3 at;
  btScalar turn;  // about a slanted axis
  bool tracked;   // whether the world works them out itself
};

// A compound shape keeps only a raw pointer to its child, so the child is handed back through
// `part` and must outlive the shape returned. The other shapes leave `part` empty.
std::unique_ptr<btCollisionShape> MakeShape(int shape, std::unique_ptr<btCollisionShape>& part) {
  switch (shape) {
    // The height counts only the stretch between the cap centres, so this capsule is 1.4 + 2 * 0.6
    // = 2.6 tall and stands on y 0 when upright at y 1.3.
    case 0: return std::make_unique<btCapsuleShape>(0.6f, 1.4f);
    case 1: return std::make_unique<btCapsuleShapeX>(0.25f, 2.5f);
    case 2: return std::make_unique<btCapsuleShapeZ>(0.3f, 0.7f);
    case 3: return std::make_unique<btSphereShape>(1.5f);
    // Bullet takes half extents, so this box measures 1 by 4 by 0.5.
    case 4: return std::make_unique<btBoxShape>(btVector3(0.5f, 2, 0.25f));
    case 5: return std::make_unique<btBoxShape>(btVector3(1e5f, 1, 1));
    default: {
      part = std::make_unique<btSphereShape>(0.4f);
      auto c = std::make_unique<btCompoundShape>();
      c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.3f, 1.1f, -0.2f)), part.get());
      return c;
    }
  }
}

// Twelve bytes are the x, y and z floats; the fourth float is padding and may differ. Comparing
// bytes also tells 0 from -0, which == would let pass.
bool SameBits(const btVector3& a, const btVector3& b) { return std::memcmp(a.m_floats, b.m_floats, 12) == 0; }

}  // namespace

TEST(TrackedBounds, MatchBulletsOwnBoundsBitForBit) {
  const Case cases[] = {
      {"trigger capsule at rest", Kind::Plain, 0, {0, 1.3f, 0}, 0, true},
      {"trigger capsule turned, far out", Kind::Plain, 0, {12345.678f, 1.3f, -9876.54f}, 0.7f, true},
      {"lying capsule turned", Kind::Plain, 1, {-3.3f, 0.2f, 7.1f}, 2.1f, true},
      {"capsule along z", Kind::Plain, 2, {0.01f, -0.02f, 0.03f}, -1.2f, true},
      {"trigger sphere", Kind::Plain, 3, {40, 2, -600}, 0.3f, true},
      {"kinematic box turned", Kind::Kinematic, 4, {1.5f, 0.5f, -2}, 1.1f, true},
      {"static body box", Kind::StaticBody, 4, {100, 0, 100}, 0.2f, true},
      {"kinematic compound", Kind::Kinematic, 6, {5, 5, 5}, 0.9f, true},
      {"huge static box", Kind::StaticBody, 5, {0, 0, 0}, 0, true},
      {"huge kinematic box (marked static too)", Kind::Kinematic, 5, {0, 0, 0}, 0, true},
      {"moving trigger capsule", Kind::Moving, 0, {-20, 1.3f, 33}, 1.9f, true},
      {"huge moving box: Bullet decides", Kind::Moving, 5, {0, 0, 0}, 0, false},
      {"dynamic body: Bullet sweeps it", Kind::Dynamic, 3, {0, 4, 0}, 0.4f, false},
  };
  // One world serves all the cases. The world points at the three objects declared before it, so
  // they have to be destroyed after it.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before `shape` so that it is destroyed after it: a compound still points at its
    // child.
    std::unique_ptr<btCollisionShape> part;
    std::unique_ptr<btCollisionShape> shape = MakeShape(c.shape, part);
    const btTransform pose(btQuaternion(btVector3(0.3f, 1, -0.5f).normalized(), c.turn), c.at);
    std::unique_ptr<btCollisionObject> o;
    if (c.kind == Kind::Plain || c.kind == Kind::Moving) {
      o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shape.get());
      // This replaces the flags instead of adding to them, which is what drops the static flag.
      if (c.kind == Kind::Moving) o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
      // Zero mass makes Bullet mark the body static, and a mass of 1 makes it dynamic.
      btRigidBody::btRigidBodyConstructionInfo info(c.kind == Kind::Dynamic ? 1.0f : 0.0f, nullptr, shape.get());
      o = std::make_unique<btRigidBody>(info);
      if (c.kind == Kind::Kinematic)
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    o->setWorldTransform(pose);
    // Joining creates the proxy with the bounds of the first pose, so the handle holds outdated
    // bounds until updateSingleAabb runs below.
    world.addCollisionObject(o.get());
    // Moved after it joined, as the world moves its objects.
    const btTransform moved(btQuaternion(btVector3(1, 0.2f, 0.1f).normalized(), c.turn * 0.5f + 0.1f),
                            c.at + btVector3(0.37f, -0.11f, 0.05f));
    o->setWorldTransform(moved);
    o->setInterpolationWorldTransform(moved);
    btVector3 lo, hi;
    // Asked before Bullet updates the proxy, so at this point the handle still has the bounds of
    // the old pose.
    const bool tracked = physics_detail::TrackedBounds(*o, lo, hi);
    EXPECT_EQ(tracked, c.tracked);
    world.updateSingleAabb(o.get());
    // When the answer is false, lo and hi are not read.
    if (tracked) {
      const btBroadphaseProxy* h = o->getBroadphaseHandle();
      EXPECT_TRUE(SameBits(lo, h->m_aabbMin)) << lo.x() << " " << h->m_aabbMin.x();
      EXPECT_TRUE(SameBits(hi, h->m_aabbMax)) << hi.x() << " " << h->m_aabbMax.x();
    }
    // The object and its shape die at the end of this round, so the world has to let go of them
    // first.
    world.removeCollisionObject(o.get());
  }
}
