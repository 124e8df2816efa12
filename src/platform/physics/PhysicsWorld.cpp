#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace sd {

using namespace physics_detail;

namespace {

// A pair that was not touching before must come at least this close to
// count as touching; once touching it lasts while Bullet keeps a contact
// point (within its contact breaking threshold), so resting contacts do not
// flicker.
constexpr float kEnterDistance = 1e-3f;
constexpr float kMaxQueryDistance = 1e5f;

uint64_t CleanStamp(const Transform& t) {
  (void)t.localToWorldMatrix();  // a clean transform is bumped by every later change, parents included
  return t.changeStamp();
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

Vec3 AbsScale(Vec3 s) { return {std::abs(s.x), std::abs(s.y), std::abs(s.z)}; }

ShapeKey KeyOf(const Collider& c, Vec3 scale) {
  ShapeKey k;
  k.kind = static_cast<int>(c.shape());
  k.scale = scale;
  switch (c.shape()) {
    case ColliderShape::Box:
      k.dims = static_cast<const BoxCollider&>(c).size;
      break;
    case ColliderShape::Sphere:
      k.dims = {static_cast<const SphereCollider&>(c).radius, 0, 0};
      break;
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      k.dims = {cap.radius, cap.height, static_cast<float>(cap.direction)};
      break;
    }
  }
  return k;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k) {
  const Vec3 s = AbsScale(k.scale);
  switch (static_cast<ColliderShape>(k.kind)) {
    case ColliderShape::Box: {
      const Vec3 half = AbsScale(k.dims) * s * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; a thin box needs a thin margin.
      const float smallest = std::min({half.x, half.y, half.z});
      box->setMargin(std::max(0.0f, std::min(0.04f, smallest * 0.25f)));
      return box;
    }
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}));
    case ColliderShape::Capsule: {
      const int axis = std::clamp(static_cast<int>(k.dims.z), 0, 2);
      const float along = s[axis];
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float r = std::abs(k.dims.x) * across;
      const float cyl = std::max(0.0f, std::abs(k.dims.y) * along - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
  }
  return std::make_unique<btSphereShape>(0.5f);
}

btTransform ColliderPose(const Collider& c) {
  const Transform& t = c.transform();
  return ToBt(t.TransformPoint(c.center), t.rotation());
}

btTransform BodyPose(const Rigidbody& rb) {
  const Transform& t = rb.transform();
  return ToBt(t.position(), t.rotation());
}

// Whether the collider's shape fields differ from what was built (the scale
// is compared separately, only when the transform moved).
bool ShapeFieldsChanged(const Collider& c, const ShapeKey& k) {
  switch (static_cast<ColliderShape>(k.kind)) {
    case ColliderShape::Box:
      return c.shape() != ColliderShape::Box || static_cast<const BoxCollider&>(c).size != k.dims;
    case ColliderShape::Sphere:
      return c.shape() != ColliderShape::Sphere || static_cast<const SphereCollider&>(c).radius != k.dims.x;
    case ColliderShape::Capsule: {
      if (c.shape() != ColliderShape::Capsule) return true;
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      return cap.radius != k.dims.x || cap.height != k.dims.y || static_cast<float>(cap.direction) != k.dims.z;
    }
  }
  return true;
}

bool NearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
  const btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::abs(std::abs(qa.dot(qb)) - 1) < 1e-7f;
}

}  // namespace

// ------------------------------------------------------------------ world state

struct PhysicsWorld::Impl {
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                              static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  struct Pair {
    uint32_t a = 0, b = 0;  // serials, a on Bullet's body0 side when found
    bool trigger = false;
  };

  struct ContactData {
    btVector3 onA, onB, normalOnB;
    float distance;
  };

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
  btEmptyShape emptyShape;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::unordered_map<uint32_t, ColliderEntry*> bySerial;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<JointEntry>> joints;
  std::unordered_map<uint64_t, Pair> pairs;
  uint32_t nextSerial = 1;
  uint32_t layerMatrix[kLayerCount];  // bit j of entry i: layers i and j meet
  Vec3 gravity{0, -9.81f, 0};
  int64_t steps = 0;
  size_t builtJoints = 0;

  Impl() {
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    // Static colliders have their bounds refreshed when they move, not every step.
    world.setForceUpdateAllAabbs(false);
    world.setGravity(ToBt(gravity));
    for (auto& m : layerMatrix) m = ~0u;
  }

  ~Impl() {
    for (auto& j : joints) {
      Unbuild(*j);
      j->joint->entry_ = nullptr;
    }
    for (auto& e : colliders) {
      if (e->own && e->own->getBroadphaseHandle()) world.removeCollisionObject(e->own.get());
      e->collider->entry_ = nullptr;
      e->collider->serial_ = 0;
    }
    for (auto& b : bodies) {
      if (b->inWorld) world.removeRigidBody(b->body.get());
      b->rb->entry_ = nullptr;
    }
    joints.clear();
    colliders.clear();
    bodies.clear();
  }

  // ---------------------------------------------------------------- pairing rules

  struct Side {
    BodyEntry* body = nullptr;
    bool trigger = false;
    unsigned layers = 0;
    bool valid = false;
  };

  static Side SideOf(const btCollisionObject* o) {
    auto* owner = o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
    if (!owner) return {};
    if (owner->kind == Owner::kCollider) {
      auto* e = static_cast<ColliderEntry*>(owner);
      return {e->body, e->trigger, 1u << e->layer, true};
    }
    auto* b = static_cast<BodyEntry*>(owner);
    return {b, false, b->layerBits, !b->solids.empty()};
  }

  bool LayerBitsMeet(unsigned a, unsigned b) const {
    for (unsigned bits = a; bits; bits &= bits - 1)
      if (layerMatrix[std::countr_zero(bits)] & b) return true;
    return false;
  }

  // Which broadphase pairs Bullet looks at: static-static never, a body with
  // itself never, two solids only when one is dynamic, and only layers that meet.
  bool ShouldPair(const btCollisionObject* o0, const btCollisionObject* o1) const {
    const Side a = SideOf(o0), b = SideOf(o1);
    if (!a.valid || !b.valid) return false;
    if (!a.body && !b.body) return false;
    if (a.body == b.body) return false;
    if (!a.trigger && !b.trigger) {
      const bool dynamic = (a.body && a.body->dynamic()) || (b.body && b.body->dynamic());
      if (!dynamic) return false;
    }
    return LayerBitsMeet(a.layers, b.layers);
  }

  static ColliderEntry* Resolve(const btCollisionObject* o, int childIndex) {
    auto* owner = o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
    if (!owner) return nullptr;
    if (owner->kind == Owner::kCollider) return static_cast<ColliderEntry*>(owner);
    auto* b = static_cast<BodyEntry*>(owner);
    if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
  }

  // ---------------------------------------------------------------- colliders

  BodyEntry* FindBody(const Collider& c) const {
    for (const GameObject* o = &c.gameObject(); o; o = o->parent())
      for (Rigidbody* rb : o->GetComponents<Rigidbody>())
        if (rb->entry_) return static_cast<BodyEntry*>(rb->entry_);
    return nullptr;
  }

  void Place(ColliderEntry& e) {
    Collider& c = *e.collider;
    const Transform& t = c.transform();
    e.trigger = c.isTrigger;
    e.layer = c.gameObject().layer();
    e.center = c.center;
    e.friction = c.friction;
    e.bounciness = c.bounciness;
    const ShapeKey k = KeyOf(c, t.lossyScale());
    if (!e.shape || !(k == e.key)) {
      e.shape = MakeShape(k);
      e.key = k;
    }
    const btTransform pose = ColliderPose(c);
    if (e.body && !e.trigger) {
      e.body->solids.push_back(&e);
      e.body->compoundDirty = true;
    } else {
      if (!e.own) e.own = std::make_unique<btCollisionObject>();
      btCollisionObject& obj = *e.own;
      obj.setCollisionShape(e.shape.get());
      obj.setUserPointer(static_cast<Owner*>(&e));
      int flags = obj.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                               btCollisionObject::CF_KINEMATIC_OBJECT |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
      flags |= e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
      if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      obj.setCollisionFlags(flags);
      obj.setWorldTransform(pose);
      obj.setInterpolationWorldTransform(pose);
      obj.setFriction(e.friction);
      obj.setRestitution(e.bounciness);
      // Static colliders sleep: Bullet then skips them unless something awake meets them.
      obj.forceActivationState(e.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      world.addCollisionObject(&obj, -1, -1);
    }
    if (e.body) e.body->members.push_back(&e);
    e.stamp = CleanStamp(t);
    e.placed = true;
  }

  void Unplace(ColliderEntry& e) {
    if (!e.placed) return;
    if (e.own && e.own->getBroadphaseHandle()) world.removeCollisionObject(e.own.get());
    if (BodyEntry* b = e.body) {
      std::erase(b->members, &e);
      if (std::find(b->solids.begin(), b->solids.end(), &e) != b->solids.end()) {
        std::erase(b->solids, &e);
        // The compound must not keep a shape that may be freed before it is rebuilt.
        if (b->compound && e.shape) b->compound->removeChildShape(e.shape.get());
        b->compoundDirty = true;
      }
    }
    e.childIndex = -1;
    e.placed = false;
  }

  void UpdatePose(ColliderEntry& e) {
    const Collider& c = *e.collider;
    const btTransform pose = ColliderPose(c);
    if (e.own) {
      e.own->setWorldTransform(pose);
      if (e.own->getBroadphaseHandle()) world.updateSingleAabb(e.own.get());
    } else if (BodyEntry* b = e.body) {
      const btTransform rel = BodyPose(*b->rb).inverse() * pose;
      if (!NearlySame(rel, e.childPose)) {
        e.childPose = rel;
        if (b->compound && e.childIndex >= 0 && e.childIndex < b->compound->getNumChildShapes()) {
          b->compound->updateChildTransform(e.childIndex, rel, true);
          if (b->inWorld) world.updateSingleAabb(b->body.get());
        }
      }
    }
    e.stamp = CleanStamp(c.transform());
  }

  void NewSerial(ColliderEntry& e) {
    bySerial.erase(e.serial);
    e.serial = nextSerial++;
    e.collider->serial_ = e.serial;
    bySerial[e.serial] = &e;
  }

  void EndPairs(uint32_t serial) {
    std::erase_if(pairs, [&](const auto& kv) { return kv.second.a == serial || kv.second.b == serial; });
  }

  void SyncCollider(ColliderEntry& e) {
    Collider& c = *e.collider;
    const Transform& t = *e.transform;
    bool moved = t.changeStamp() != e.stamp;
    if (moved) e.rehome = true;  // it may have a new parent, and so a new body
    if (e.rehome || !e.placed) {
      e.rehome = false;
      BodyEntry* home = FindBody(c);
      if (home != e.body || !e.placed) {
        Unplace(e);
        e.body = home;
        Place(e);
        return;
      }
    }
    if (c.isTrigger != e.trigger) {
      // A trigger that turns solid (or back) starts over: its pairs end
      // without exits and are found afresh on the next step.
      EndPairs(e.serial);
      NewSerial(e);
      Unplace(e);
      Place(e);
      return;
    }
    // Shape, centre, scale or layer changed: build anew (the broadphase
    // pairs were also filtered by the old layer).
    if (ShapeFieldsChanged(c, e.key) || c.center != e.center || e.object->layer() != e.layer ||
        (moved && t.lossyScale() != e.key.scale)) {
      Unplace(e);
      Place(e);
      return;
    }
    if (c.friction != e.friction || c.bounciness != e.bounciness) {
      e.friction = c.friction;
      e.bounciness = c.bounciness;
      if (e.own) {
        e.own->setFriction(e.friction);
        e.own->setRestitution(e.bounciness);
      } else if (e.body) {
        e.body->compoundDirty = true;
      }
    }
    if (moved) UpdatePose(e);
  }

  // ---------------------------------------------------------------- bodies

  void CreateBody(BodyEntry& b) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0.1f, 0.1f, 0.1f));
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(static_cast<Owner*>(&b));
    const btTransform pose = BodyPose(*b.rb);
    b.body->setWorldTransform(pose);
    b.body->setInterpolationWorldTransform(pose);
    b.stamp = CleanStamp(b.rb->transform());
    b.applied = false;
    b.compoundDirty = true;
  }

  void RebuildCompound(BodyEntry& b) {
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    const btTransform inv = BodyPose(*b.rb).inverse();
    b.layerBits = 0;
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ColliderEntry& e = *b.solids[i];
      e.childPose = inv * ColliderPose(*e.collider);
      e.childIndex = static_cast<int>(i);
      compound->addChildShape(e.childPose, e.shape.get());
      b.layerBits |= 1u << e.layer;
    }
    b.body->setCollisionShape(b.solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : compound.get());
    b.compound = std::move(compound);
    if (!b.solids.empty()) {
      b.body->setFriction(b.solids[0]->friction);
      b.body->setRestitution(b.solids[0]->bounciness);
    }
    b.compoundDirty = false;
  }

  btVector3 Inertia(const BodyEntry& b, float mass) const {
    btVector3 inertia(0, 0, 0);
    if (b.solids.empty()) {
      btSphereShape(0.5f).calculateLocalInertia(mass, inertia);
    } else if (b.solids.size() == 1 && NearlySame(b.solids[0]->childPose, btTransform::getIdentity())) {
      b.solids[0]->shape->calculateLocalInertia(mass, inertia);  // exact for a lone centred shape
    } else {
      b.compound->calculateLocalInertia(mass, inertia);
    }
    return inertia;
  }

  void SyncBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const float mass = rb.mass > 0 ? rb.mass : 1e-3f;
    const int constraints = static_cast<int>(rb.constraints);
    const bool readd = b.compoundDirty || !b.applied || rb.isKinematic != b.kinematic;
    const bool massChanged = readd || mass != b.mass;
    if (readd && b.inWorld) {
      world.removeRigidBody(&body);
      b.inWorld = false;
    }
    if (b.compoundDirty) RebuildCompound(b);
    b.kinematic = rb.isKinematic;
    if (massChanged) {
      b.mass = mass;
      int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
      if (b.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
      } else {
        body.setCollisionFlags(flags);
        body.setMassProps(mass, Inertia(b, mass));
        if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
      }
      body.updateInertiaTensor();
    }
    if (!b.applied || constraints != b.constraints) {
      b.constraints = constraints;
      auto free = [&](int bit) { return (constraints & bit) ? 0.0f : 1.0f; };
      body.setLinearFactor(btVector3(free(kFreezePositionX), free(kFreezePositionY), free(kFreezePositionZ)));
      body.setAngularFactor(btVector3(free(kFreezeRotationX), free(kFreezeRotationY), free(kFreezeRotationZ)));
      body.activate(true);
    }
    if (!b.applied || rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
      b.drag = rb.drag;
      b.angularDrag = rb.angularDrag;
      // Per-second drag as Bullet's per-second damping fraction.
      body.setDamping(1 - std::exp(-std::max(0.0f, b.drag)), 1 - std::exp(-std::max(0.0f, b.angularDrag)));
    }
    if (!b.inWorld) {
      world.addRigidBody(&body, -1, -1);
      b.inWorld = true;
    }
    if (massChanged || !b.applied || rb.useGravity != b.gravity) {
      b.gravity = rb.useGravity;
      int flags = body.getFlags();
      body.setFlags(b.gravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
      body.setGravity(b.gravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    }
    b.applied = true;

    // The game moved the object: physics takes the new pose. A kinematic
    // body moves there during the step; a dynamic one is put there.
    const Transform& t = rb.transform();
    if (t.changeStamp() != b.stamp) {
      const btTransform pose = BodyPose(rb);
      body.setWorldTransform(pose);
      if (b.dynamic()) {
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
      }
      world.updateSingleAabb(&body);
      b.stamp = CleanStamp(t);
    }
    b.moveTargetThisStep = false;
    if (rb.hasMoveTarget_ || rb.hasRotateTarget_) {
      btTransform target = body.getWorldTransform();
      if (rb.hasMoveTarget_) target.setOrigin(ToBt(rb.moveTarget_));
      if (rb.hasRotateTarget_) target.setRotation(ToBt(rb.rotateTarget_));
      rb.hasMoveTarget_ = rb.hasRotateTarget_ = false;
      body.setWorldTransform(target);
      b.moveTargetThisStep = true;
      if (b.dynamic()) body.setInterpolationWorldTransform(target);
      body.activate(true);
      world.updateSingleAabb(&body);
    }
    if (rb.velocitySet_) {
      body.setLinearVelocity(ToBt(rb.velocity_));
      rb.velocitySet_ = false;
      if (b.dynamic()) body.activate(true);
    }
    if (rb.angularVelocitySet_) {
      body.setAngularVelocity(ToBt(rb.angularVelocity_));
      rb.angularVelocitySet_ = false;
      if (b.dynamic()) body.activate(true);
    }
    if (rb.sleepRequested_) {
      rb.sleepRequested_ = false;
      if (b.dynamic()) body.setActivationState(ISLAND_SLEEPING);
    }
    if (rb.wakeRequested_) {
      rb.wakeRequested_ = false;
      if (b.dynamic()) body.activate(true);
    }
  }

  void ApplyForces(BodyEntry& b, float step) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const Vec3 linear = rb.linearImpulse_ + rb.force_ * step + rb.acceleration_ * b.mass * step +
                        rb.linearVelocityChange_ * b.mass;
    const Vec3 torque = rb.angularImpulse_ + rb.torque_ * step;
    const Vec3 spin = rb.angularVelocityChange_ + rb.angularAcceleration_ * step;
    rb.linearImpulse_ = rb.force_ = rb.acceleration_ = rb.linearVelocityChange_ = Vec3(0);
    rb.angularImpulse_ = rb.torque_ = rb.angularVelocityChange_ = rb.angularAcceleration_ = Vec3(0);
    if (b.kinematic) return;
    bool any = false;
    if (linear != Vec3(0)) {
      body.applyCentralImpulse(ToBt(linear));
      any = true;
    }
    if (torque != Vec3(0)) {
      body.applyTorqueImpulse(ToBt(torque));
      any = true;
    }
    if (spin != Vec3(0)) {
      body.setAngularVelocity(body.getAngularVelocity() + ToBt(spin) * body.getAngularFactor());
      any = true;
    }
    if (any) body.activate(true);
  }

  void PullBack() {
    for (auto& up : bodies) {
      BodyEntry& b = *up;
      if (!b.inWorld) continue;
      const bool moves = b.kinematic ? b.moveTargetThisStep : b.body->isActive();
      if (!moves) continue;
      const btTransform& pose = b.body->getWorldTransform();
      Transform& t = b.rb->transform();
      t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
      b.stamp = CleanStamp(t);
    }
  }

  // ---------------------------------------------------------------- joints

  BodyEntry* OwnBody(const Joint& j) const {
    for (Rigidbody* rb : j.gameObject().GetComponents<Rigidbody>())
      if (rb->entry_) return static_cast<BodyEntry*>(rb->entry_);
    return nullptr;
  }

  void Unbuild(JointEntry& je) {
    if (!je.constraint) return;
    world.removeConstraint(je.constraint.get());
    je.constraint.reset();
    je.a = je.b = nullptr;
    je.connectedApplied = nullptr;
    --builtJoints;
  }

  void Build(JointEntry& je, BodyEntry& a, BodyEntry* b, Rigidbody* connected) {
    Joint& j = *je.joint;
    const btTransform poseA = a.body->getWorldTransform();
    const Vec3 anchorWorld = a.rb->transform().TransformPoint(j.anchor);
    btTransform frameA = btTransform::getIdentity();
    frameA.setOrigin(poseA.inverse() * ToBt(anchorWorld));
    btTransform frameB = btTransform::getIdentity();
    btRigidBody* rbB = &btTypedConstraint::getFixedBody();
    if (connected && b) {
      const Transform& tb = connected->transform();
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = tb.InverseTransformPoint(anchorWorld);
      const btTransform poseB = b->body->getWorldTransform();
      frameB.setOrigin(poseB.inverse() * ToBt(tb.TransformPoint(j.connectedAnchor)));
      frameB.setBasis(poseB.getBasis().transpose() * poseA.getBasis());
      rbB = b->body.get();
    } else {
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = anchorWorld;
      frameB.setOrigin(ToBt(j.connectedAnchor));
      frameB.setBasis(poseA.getBasis());
    }
    if (auto* spring = dynamic_cast<SpringJoint*>(&j)) {
      auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a.body, *rbB, frameA, frameB);
      for (int axis = 0; axis < 6; ++axis) c->setLimit(axis, 1, -1);  // every axis free
      for (int axis = 0; axis < 3; ++axis) {
        c->enableSpring(axis, true);
        c->setStiffness(axis, std::max(0.0f, spring->spring));
        c->setDamping(axis, std::max(0.0f, spring->damper));
        c->setEquilibriumPoint(axis, 0);
      }
      je.spring = spring->spring;
      je.damper = spring->damper;
      je.constraint = std::move(c);
    } else {
      je.constraint = std::make_unique<btFixedConstraint>(*a.body, *rbB, frameA, frameB);
    }
    world.addConstraint(je.constraint.get(), !j.enableCollision);
    je.a = &a;
    je.b = b;
    je.connectedApplied = connected;
    ++builtJoints;
    a.body->activate(true);
    if (b) b->body->activate(true);
  }

  void Break(JointEntry& je, std::vector<Ref<Joint>>& broken) {
    if (je.a) je.a->body->activate(true);
    if (je.b) je.b->body->activate(true);
    Unbuild(je);
    je.joint->broken_ = true;
    je.pendingBreak = false;
    broken.emplace_back(je.joint);
  }

  void SyncJoints(float step, std::vector<Ref<Joint>>& broken) {
    for (auto& up : joints) {
      JointEntry& je = *up;
      Joint& j = *je.joint;
      if (j.broken_) continue;
      BodyEntry* a = OwnBody(j);
      Rigidbody* connected = j.connectedBody.get();
      BodyEntry* b = connected ? static_cast<BodyEntry*>(connected->entry_) : nullptr;
      // A joint whose connected body has been removed holds to nothing, not to the world.
      const bool partnerGone = !connected && !j.connectedBody.handle().isNull();
      const bool ready = a && a->inWorld && !partnerGone && (!connected || (b && b->inWorld)) && a != b;
      if (je.constraint && (!ready || a != je.a || b != je.b || connected != je.connectedApplied)) Unbuild(je);
      if (!je.constraint && ready) Build(je, *a, b, connected);
      if (!je.constraint) continue;
      if (j.breakForce <= 0 || j.breakTorque <= 0) {
        Break(je, broken);  // a break force of 0 gives way at once, whatever the load
        continue;
      }
      const float limit = std::min(j.breakForce, j.breakTorque);
      je.constraint->setBreakingImpulseThreshold(std::isfinite(limit) ? limit * step : SIMD_INFINITY);
      if (auto* spring = dynamic_cast<SpringJoint*>(&j)) {
        if (spring->spring != je.spring || spring->damper != je.damper) {
          auto* c = static_cast<btGeneric6DofSpring2Constraint*>(je.constraint.get());
          for (int axis = 0; axis < 3; ++axis) {
            c->setStiffness(axis, std::max(0.0f, spring->spring));
            c->setDamping(axis, std::max(0.0f, spring->damper));
          }
          je.spring = spring->spring;
          je.damper = spring->damper;
        }
      }
    }
  }

  void NotifyBroken(std::vector<Ref<Joint>>& broken) {
    for (auto& r : broken) {
      Joint* j = r.get();
      if (!j) continue;
      const Value arg(j->breakForce);
      SendMessage(j->gameObject(), "OnJointBreak", std::span<const Value>(&arg, 1));
      if (Scene* s = j->gameObject().scene()) s->Destroy(j);
    }
  }

  // ---------------------------------------------------------------- stepping

  void Sync() {
    for (auto& b : bodies)
      if (!b->body) CreateBody(*b);
    // New colliders go into Bullet's bounding volume tree in a shuffled (but
    // fixed) order: a level's floors come in row by row, and inserting them
    // in that order would leave the tree a long list.
    std::vector<ColliderEntry*> fresh;
    for (size_t i = 0; i < colliders.size(); ++i) {
      ColliderEntry& e = *colliders[i];
      if (e.placed)
        SyncCollider(e);
      else
        fresh.push_back(&e);
    }
    uint64_t seed = 0x9e3779b97f4a7c15ull;
    for (size_t i = fresh.size(); i > 1; --i) {
      seed ^= seed << 13;
      seed ^= seed >> 7;
      seed ^= seed << 17;
      std::swap(fresh[i - 1], fresh[seed % i]);
    }
    for (ColliderEntry* e : fresh) SyncCollider(*e);
    for (auto& b : bodies) SyncBody(*b);
  }

  void Step(float step) {
    Sync();
    for (auto& b : bodies) {
      b->preLinear = b->body->getLinearVelocity();
      b->preAngular = b->body->getAngularVelocity();
      ApplyForces(*b, step);
    }
    std::vector<Ref<Joint>> broken;
    SyncJoints(step, broken);
    world.stepSimulation(step, 0, step);
    ++steps;
    PullBack();
    for (auto& up : joints)
      if (up->constraint && !up->constraint->isEnabled()) Break(*up, broken);
    NotifyBroken(broken);
    DeliverContacts();
  }

  // ---------------------------------------------------------------- contacts

  struct Enter {
    uint64_t key;
    Pair pair;
    std::vector<ContactData> contacts;  // for collisions
  };

  static bool IsDynamic(const ColliderEntry& e) { return e.body && e.body->dynamic(); }

  void DeliverContacts() {
    std::unordered_map<uint64_t, Pair> current;
    current.reserve(pairs.size() + 8);
    std::vector<Enter> enters;
    std::unordered_map<uint64_t, size_t> enterIndex;
    std::vector<Pair> stays;
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int np = m->getNumContacts();
      if (np == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      for (int p = 0; p < np; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        ColliderEntry* a = Resolve(o0, pt.m_index0);
        ColliderEntry* b = Resolve(o1, pt.m_index1);
        if (!a || !b || a == b) continue;
        if (!LayerBitsMeet(1u << a->layer, 1u << b->layer)) continue;
        const bool trigger = a->trigger || b->trigger;
        if (!trigger && !IsDynamic(*a) && !IsDynamic(*b)) continue;
        const uint64_t key = PairKey(a->serial, b->serial);
        const ContactData contact{pt.getPositionWorldOnA(), pt.getPositionWorldOnB(), pt.m_normalWorldOnB,
                                  static_cast<float>(pt.getDistance())};
        if (auto it = current.find(key); it != current.end()) {
          if (auto ei = enterIndex.find(key); ei != enterIndex.end() && !trigger) {
            Enter& en = enters[ei->second];
            if (en.pair.a == a->serial) en.contacts.push_back(contact);
          }
          continue;
        }
        const bool known = pairs.count(key) != 0;
        if (!known && contact.distance > kEnterDistance) continue;
        const Pair pr{a->serial, b->serial, trigger};
        current.emplace(key, pr);
        if (!known) {
          enterIndex[key] = enters.size();
          enters.push_back({key, pr, {}});
          if (!trigger) enters.back().contacts.push_back(contact);
        } else if (trigger) {
          stays.push_back(pr);
        }
      }
    }
    std::vector<std::pair<uint64_t, Pair>> exits;
    for (const auto& [key, pr] : pairs)
      if (pr.trigger && !current.count(key)) exits.emplace_back(key, pr);
    std::sort(exits.begin(), exits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    pairs = std::move(current);

    // Every enter of the step goes out before any exit, so that handing over
    // between two touching volumes never reads as having left both.
    for (Enter& en : enters) {
      if (!pairs.count(en.key)) continue;  // ended by an earlier handler
      if (en.pair.trigger)
        SendTrigger(en.pair, &Component::OnTriggerEnter, "OnTriggerEnter");
      else
        SendCollision(en);
    }
    for (const Pair& pr : stays)
      if (pairs.count(PairKey(pr.a, pr.b))) SendTrigger(pr, &Component::OnTriggerStay, "OnTriggerStay");
    for (const auto& [key, pr] : exits)
      if (!pairs.count(key)) SendTrigger(pr, &Component::OnTriggerExit, "OnTriggerExit");
  }

  ColliderEntry* Live(uint32_t serial) const {
    auto it = bySerial.find(serial);
    return it == bySerial.end() ? nullptr : it->second;
  }

  // Everything on the collider's object hears it, and the body's object too
  // when the body sits higher up.
  static std::vector<Ref<Component>> Listeners(const Collider& c) {
    std::vector<Ref<Component>> out;
    const GameObject& obj = c.gameObject();
    for (const auto& comp : obj.components()) out.emplace_back(comp.get());
    if (Rigidbody* rb = c.attachedRigidbody(); rb && &rb->gameObject() != &obj)
      for (const auto& comp : rb->gameObject().components()) out.emplace_back(comp.get());
    return out;
  }

  template <class Hook>
  static void Tell(const Ref<Collider>& self, const Ref<Collider>& other, Hook&& hook, const char* name) {
    Collider* s = self.get();
    if (!s) return;
    for (const Ref<Component>& r : Listeners(*s)) {
      Component* c = r.get();
      Collider* o = other.get();
      if (!o) return;
      if (!c || !c->isActiveAndEnabled()) continue;
      Scene::Guard(*c, name, [&] { hook(*c, *o); });
    }
  }

  void SendTrigger(const Pair& pr, void (Component::*hook)(Collider&), const char* name) {
    ColliderEntry* a = Live(pr.a);
    ColliderEntry* b = Live(pr.b);
    if (!a || !b) return;  // one of them left the world in an earlier handler: no event
    const Ref<Collider> ra(a->collider), rb(b->collider);
    auto call = [hook](Component& c, Collider& other) { (c.*hook)(other); };
    Tell(ra, rb, call, name);
    Tell(rb, ra, call, name);
  }

  static Vec3 VelocityAt(const ColliderEntry& e, const btVector3& point) {
    if (!e.body) return Vec3(0);
    const btRigidBody& body = *e.body->body;
    const btVector3 rel = point - body.getCenterOfMassPosition();
    return FromBt(e.body->preLinear + e.body->preAngular.cross(rel));
  }

  void SendCollision(const Enter& en) {
    ColliderEntry* a = Live(en.pair.a);
    ColliderEntry* b = Live(en.pair.b);
    if (!a || !b) return;
    const Ref<Collider> ra(a->collider), rb(b->collider);
    auto make = [&](bool forA) {
      Collision col;
      const ColliderEntry& self = forA ? *a : *b;
      const ColliderEntry& other = forA ? *b : *a;
      col.collider = other.collider;
      col.rigidbody = other.body ? other.body->rb : nullptr;
      for (const ContactData& cd : en.contacts) {
        ContactPoint p;
        p.point = FromBt((cd.onA + cd.onB) * 0.5f);
        p.normal = FromBt(forA ? cd.normalOnB : -cd.normalOnB);
        p.separation = cd.distance;
        p.thisCollider = self.collider;
        p.otherCollider = other.collider;
        col.contacts.push_back(p);
      }
      const btVector3 at = en.contacts.empty() ? btVector3(0, 0, 0) : (en.contacts[0].onA + en.contacts[0].onB) * 0.5f;
      col.relativeVelocity = VelocityAt(other, at) - VelocityAt(self, at);
      return col;
    };
    Collision forA = make(true), forB = make(false);
    Tell(ra, rb, [&](Component& c, Collider&) { c.OnCollisionEnter(forA); }, "OnCollisionEnter");
    Tell(rb, ra, [&](Component& c, Collider&) { c.OnCollisionEnter(forB); }, "OnCollisionEnter");
  }

  // ---------------------------------------------------------------- queries

  struct QueryFilter {
    LayerMask mask;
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
      const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderEntry* e = Resolve(r.m_collisionObject, child);
      if (!e || !filter.mask.Contains(e->layer)) return m_closestHitFraction;
      RaycastHit hit;
      hit.point = FromBt(from.lerp(to, r.m_hitFraction));
      const btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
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
      if (found && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      found = true;
      hit.point = FromBt(r.m_hitPointLocal);
      const btVector3 normal = normalInWorldSpace
                                   ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
      hit.distance = static_cast<float>(r.m_hitFraction) * length;
      hit.collider = e->collider;
      return r.m_hitFraction;
    }
  };

  static bool QueryRay(Vec3 origin, Vec3& direction, float& maxDistance) {
    if (!(glm::dot(direction, direction) > 0) || !(maxDistance > 0)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    direction = glm::normalize(direction);
    maxDistance = std::min(maxDistance, kMaxQueryDistance);
    return true;
  }

  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
    if (!QueryRay(origin, direction, maxDistance)) return {};
    Sync();
    AllHits cb;
    cb.filter.mask = mask;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + direction * maxDistance);
    cb.length = maxDistance;
    world.rayTest(cb.from, cb.to, cb);
    return std::move(cb.hits);
  }

  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
    hit = RaycastHit{};
    if (!QueryRay(origin, direction, maxDistance)) return false;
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

  // ---------------------------------------------------------------- settings

  void SetGravity(Vec3 g) {
    gravity = g;
    world.setGravity(ToBt(g));
    for (auto& b : bodies)
      if (b->body && b->applied) {
        b->body->setGravity(b->gravity && !b->kinematic ? ToBt(g) : btVector3(0, 0, 0));
        if (b->dynamic()) b->body->activate(true);
      }
  }

  void SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
      LogWarning("layers are 0 to 31; " + std::to_string(a) + " and " + std::to_string(b) + " are not");
      return;
    }
    const uint32_t before = layerMatrix[a];
    if (collide) {
      layerMatrix[a] |= 1u << b;
      layerMatrix[b] |= 1u << a;
    } else {
      layerMatrix[a] &= ~(1u << b);
      layerMatrix[b] &= ~(1u << a);
    }
    if (layerMatrix[a] == before) return;
    // Pairs were filtered with the old matrix: everything that moves enters anew.
    for (auto& e : colliders)
      if (e->placed && e->body) {
        Unplace(*e);
        Place(*e);
      }
    for (auto& b2 : bodies) b2->compoundDirty = true;
  }
};

// ------------------------------------------------------------------ system

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::OnSceneSettings(const Json& settings) {
  const char* file = "scene settings";
  if (settings.contains("gravity")) {
    const Json& g = settings["gravity"];
    if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
      throw LoadError(file, "/settings/gravity", "expected [x, y, z]");
    SetGravity(Vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>()));
  }
  for (auto& m : impl_->layerMatrix) m = ~0u;
  if (!settings.contains("layerCollisions")) return;
  const Json& list = settings["layerCollisions"];
  if (!list.is_array()) throw LoadError(file, "/settings/layerCollisions", "expected a list of [layer, layer, collide]");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string at = "/settings/layerCollisions/" + std::to_string(i);
    if (!e.is_array() || e.size() != 3 || !e[0].is_number_integer() || !e[1].is_number_integer() || !e[2].is_boolean())
      throw LoadError(file, at, "expected [layer, layer, collide], such as [8, 9, false]");
    const int a = e[0].get<int>(), b = e[1].get<int>();
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) throw LoadError(file, at, "a layer is 0 to 31");
    impl_->SetLayersCollide(a, b, e[2].get<bool>());
  }
}

void PhysicsWorld::OnFixedStep(float step) { impl_->Step(step); }
void PhysicsWorld::Step(float step) { impl_->Step(step); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
  return impl_->RaycastAll(origin, direction, maxDistance, mask);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  hit = RaycastHit{};
  std::vector<RaycastHit> hits = impl_->RaycastAll(origin, direction, maxDistance, mask);
  if (hits.empty()) return false;
  hit = *std::min_element(hits.begin(), hits.end(),
                          [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  return true;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              LayerMask mask) {
  return impl_->SphereCast(origin, radius, direction, hit, maxDistance, mask);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(Vec3 g) { impl_->SetGravity(g); }
bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] >> b) & 1u;
}
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) { impl_->SetLayersCollide(a, b, collide); }

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::jointCount() const { return impl_->builtJoints; }
size_t PhysicsWorld::pairCount() const { return impl_->pairs.size(); }

void PhysicsWorld::Add(Collider& c) {
  if (c.entry_) return;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->object = &c.gameObject();
  e->transform = &c.transform();
  e->index = impl_->colliders.size();
  ColliderEntry& ref = *e;
  impl_->colliders.push_back(std::move(e));
  impl_->NewSerial(ref);
  c.entry_ = &ref;
}

void PhysicsWorld::Remove(Collider& c) {
  auto* e = static_cast<ColliderEntry*>(c.entry_);
  if (!e) return;
  // Leaving the world ends the collider's pairs without exit events.
  impl_->EndPairs(e->serial);
  impl_->Unplace(*e);
  impl_->bySerial.erase(e->serial);
  c.entry_ = nullptr;
  c.serial_ = 0;
  auto& list = impl_->colliders;
  const size_t i = e->index;
  if (i != list.size() - 1) {
    std::swap(list[i], list.back());
    list[i]->index = i;
  }
  list.pop_back();
}

void PhysicsWorld::Add(Rigidbody& rb) {
  if (rb.entry_) return;
  auto b = std::make_unique<BodyEntry>();
  b->rb = &rb;
  b->index = impl_->bodies.size();
  rb.entry_ = b.get();
  impl_->bodies.push_back(std::move(b));
  // Colliders at and below the body now belong to it.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true))
    if (auto* e = static_cast<ColliderEntry*>(c->entry_)) e->rehome = true;
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  auto* b = static_cast<BodyEntry*>(rb.entry_);
  if (!b) return;
  for (auto& j : impl_->joints)
    if (j->a == b || j->b == b) impl_->Unbuild(*j);
  const std::vector<ColliderEntry*> members = b->members;
  for (ColliderEntry* m : members) {
    impl_->Unplace(*m);
    m->body = nullptr;
    m->rehome = true;
  }
  if (b->inWorld) impl_->world.removeRigidBody(b->body.get());
  rb.entry_ = nullptr;
  auto& list = impl_->bodies;
  const size_t i = b->index;
  if (i != list.size() - 1) {
    std::swap(list[i], list.back());
    list[i]->index = i;
  }
  list.pop_back();
}

void PhysicsWorld::Add(Joint& j) {
  if (j.entry_) return;
  auto e = std::make_unique<JointEntry>();
  e->joint = &j;
  e->index = impl_->joints.size();
  j.entry_ = e.get();
  impl_->joints.push_back(std::move(e));
}

void PhysicsWorld::Remove(Joint& j) {
  auto* e = static_cast<JointEntry*>(j.entry_);
  if (!e) return;
  impl_->Unbuild(*e);
  j.entry_ = nullptr;
  auto& list = impl_->joints;
  const size_t i = e->index;
  if (i != list.size() - 1) {
    std::swap(list[i], list.back());
    list[i]->index = i;
  }
  list.pop_back();
}

}  // namespace sd
