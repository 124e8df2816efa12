// Bodies: their Bullet rigid body and compound, the fields pushed to it
// each step, the gathered forces, and the poses pulled back after the step.
#include <algorithm>
#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

void PhysicsWorld::Impl::CreateBody(BodyEntry& b) {
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape, btVector3(0.1f, 0.1f, 0.1f));
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(static_cast<Owner*>(&b));
  b.com.setZero();  // until its compound is built
  const btTransform pose = BodyPose(*b.rb);
  b.body->setWorldTransform(pose);
  b.body->setInterpolationWorldTransform(pose);
  b.stamp = CleanStamp(b.rb->transform());
  b.applied = false;
  b.compoundDirty = true;
}

namespace {

// A solid's volume, for its share of the body's mass (uniform density).
btScalar Volume(const btCollisionShape& s) {
  constexpr btScalar kBall = btScalar(4.0 / 3.0) * SIMD_PI;
  switch (s.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin();
      return 8 * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar r = static_cast<const btSphereShape&>(s).getRadius();
      return kBall * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& c = static_cast<const btCapsuleShape&>(s);
      const btScalar r = c.getRadius();
      return kBall * r * r * r + SIMD_PI * r * r * 2 * c.getHalfHeight();
    }
    default: {
      btVector3 lo, hi;
      s.getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 d = hi - lo;
      return d.x() * d.y() * d.z();
    }
  }
}

}  // namespace

void PhysicsWorld::Impl::RebuildCompound(BodyEntry& b) {
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  const btTransform inv = BodyPose(*b.rb).inverse();
  b.layerBits = 0;
  // The centre of mass: the solids' centres weighted by their volumes (every
  // shape is centred on its pose). Without solids, or with solids of no
  // volume, it stays at the object's origin.
  btAlignedObjectArray<btTransform> poses;
  poses.reserve(static_cast<int>(b.solids.size()));
  btVector3 weighted(0, 0, 0);
  btScalar volume = 0;
  for (ColliderEntry* e : b.solids) {
    poses.push_back(inv * ColliderPose(*e->collider));
    const btScalar v = Volume(*e->shape->bt);
    if (std::isfinite(v) && v > 0) {
      weighted += poses[poses.size() - 1].getOrigin() * v;
      volume += v;
    }
  }
  btVector3 com(0, 0, 0);
  if (volume > 0 && std::isfinite(volume)) com = weighted / volume;
  if (b.solids.size() == 1) com = poses[0].getOrigin();  // exact, whatever its volume
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderEntry& e = *b.solids[i];
    e.childIndex = static_cast<int>(i);
    btTransform child = poses[static_cast<int>(i)];
    child.setOrigin(child.getOrigin() - com);
    compound->addChildShape(child, e.shape->bt.get());
    b.layerBits |= 1u << e.layer;
  }
  b.body->setCollisionShape(b.solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : compound.get());
  b.compound = std::move(compound);
  b.breaking = -1;
  if (!b.solids.empty()) {
    b.body->setFriction(b.solids[0]->friction);
    b.body->setRestitution(b.solids[0]->bounciness);
  }
  if (com != b.com) {
    // Bullet's body moves to the new centre; the object stays where it is,
    // and so do the joints' anchors on it. A turning body's new centre moves
    // at another speed than its old one did.
    btRigidBody& body = *b.body;
    const btVector3 by = com - b.com;
    const btTransform object = b.ToObject(body.getWorldTransform());
    const btTransform before = b.ToObject(body.getInterpolationWorldTransform());
    b.com = com;
    body.setWorldTransform(b.ToCentre(object));
    body.setInterpolationWorldTransform(b.ToCentre(before));
    const btVector3 shift = object.getBasis() * by;
    body.setLinearVelocity(body.getLinearVelocity() + body.getAngularVelocity().cross(shift));
    body.setInterpolationLinearVelocity(body.getInterpolationLinearVelocity() +
                                        body.getInterpolationAngularVelocity().cross(shift));
    ShiftJointFrames(b, by);
  }
  b.compoundDirty = false;
  b.posedAt = steps;
}

btVector3 PhysicsWorld::Impl::Inertia(const BodyEntry& b, float mass) const {
  btVector3 inertia(0, 0, 0);
  if (b.solids.empty()) {
    btSphereShape(0.5f).calculateLocalInertia(mass, inertia);
  } else if (b.solids.size() == 1 && NearlySame(b.compound->getChildTransform(0), btTransform::getIdentity())) {
    b.solids[0]->shape->bt->calculateLocalInertia(mass, inertia);  // exact for a lone centred shape
  } else {
    b.compound->calculateLocalInertia(mass, inertia);
  }
  return inertia;
}

void PhysicsWorld::Impl::SyncBody(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const float mass = rb.mass > 0 ? rb.mass : 1e-3f;
  const int constraints = static_cast<int>(rb.constraints);
  const bool readd = b.compoundDirty || !b.applied || rb.isKinematic != b.kinematic;
  // (Calls below may wake it on their way; whether it rested is read here.)
  const bool rested = b.inWorld && b.kinematic && body.getActivationState() == ISLAND_SLEEPING;
  const bool massChanged = readd || mass != b.mass;
  if (readd && b.inWorld) RemoveBody(b);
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
  b.parked = b.kinematic && b.solids.empty() && !b.jointed;
  if (b.parked && b.inWorld) {
    RemoveBody(b);
  } else if (!b.parked && !b.inWorld) {
    world.addRigidBody(&body, -1, -1);
    b.inWorld = true;
  }
  if (massChanged || !b.applied || rb.useGravity != b.gravity) {
    b.gravity = rb.useGravity;
    int flags = body.getFlags();
    body.setFlags(b.gravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY));
    body.setGravity(b.gravity && !b.kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    if (b.dynamic()) body.activate(true);  // a body asleep in the air falls once its gravity is on
  }
  b.applied = true;

  // The game moved the object: physics takes the new pose. A kinematic
  // body moves there during the step; a dynamic one is put there.
  const Transform& t = rb.transform();
  if (t.changeStamp() != b.stamp) {
    const btTransform pose = b.ToCentre(BodyPose(rb));
    body.setWorldTransform(pose);
    if (b.dynamic()) {
      body.setInterpolationWorldTransform(pose);
      body.activate(true);
    }
    if (b.inWorld) world.updateSingleAabb(&body);
    b.stamp = CleanStamp(t);
    b.posedAt = steps;
  }
  b.moveTargetThisStep = false;
  if (rb.hasMoveTarget_ || rb.hasRotateTarget_) {
    btTransform object = b.ToObject(body.getWorldTransform());
    if (rb.hasMoveTarget_) object.setOrigin(ToBt(rb.moveTarget_));
    if (rb.hasRotateTarget_) object.setRotation(ToBt(rb.rotateTarget_));
    rb.hasMoveTarget_ = rb.hasRotateTarget_ = false;
    const btTransform target = b.ToCentre(object);
    body.setWorldTransform(target);
    b.moveTargetThisStep = true;
    if (b.dynamic()) body.setInterpolationWorldTransform(target);
    body.activate(true);
    if (b.inWorld) world.updateSingleAabb(&body);
    b.posedAt = steps;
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
  rb.asked_ = false;
  if (b.kinematic && b.inWorld) Rest(b, rested);
}

// A kinematic body that stands where it stood in the last step, with no speed
// left from a move, rests as a sleeping body does: Bullet leaves its pairs
// with resting bodies alone and no longer wakes what touches it every step,
// so a body that comes to rest on it or against it may sleep. The step it
// moves again it wakes, and so does everything that touches it. A body a
// joint uses stays awake (a joint does not wake the body at its other end).
void PhysicsWorld::Impl::Rest(BodyEntry& b, bool rested) {
  btRigidBody& body = *b.body;
  bool rests = !b.jointed && b.posedAt < steps && !b.moveTargetThisStep && body.getLinearVelocity().isZero() &&
               body.getAngularVelocity().isZero();
  for (size_t i = 0; rests && i < b.solids.size(); ++i) rests = b.solids[i]->posedAt < steps;  // moved within it
  // One that slept kept its last pose and speed (Bullet leaves a resting
  // kinematic body alone); one awake must have caught up with its last move.
  if (rests && !rested)
    rests = body.getInterpolationLinearVelocity().isZero() && body.getInterpolationAngularVelocity().isZero() &&
            body.getInterpolationWorldTransform() == body.getWorldTransform();
  if (rests) {
    if (body.getActivationState() != ISLAND_SLEEPING) body.forceActivationState(ISLAND_SLEEPING);
    return;
  }
  // Bullet wakes what touches a moving kinematic body only through a pair
  // it still holds; one moved clear in a single step would leave bodies
  // asleep in the air.
  if (rested) WakeTouching(b);
  if (body.getActivationState() != DISABLE_DEACTIVATION) body.forceActivationState(DISABLE_DEACTIVATION);
}

namespace {

// Twice a body's kinetic energy over its mass: its speed squared plus its
// spin weighted by its inertia over its mass (about its centre, in its own axes).
btScalar TwiceEnergyPerMass(const btRigidBody& body) {
  const btVector3 w = body.getAngularVelocity() * body.getWorldTransform().getBasis();  // in its own axes
  const btVector3& inv = body.getInvInertiaDiagLocal();
  btScalar spin = 0;
  for (int i = 0; i < 3; ++i)
    if (inv[i] > 0) spin += w[i] * w[i] / inv[i];
  return body.getLinearVelocity().length2() + spin * body.getInvMass();
}

}  // namespace

// Bullet's pass, with a body's wish to sleep judged by its energy: a dynamic
// body wants to sleep once its kinetic energy over its mass has stayed under
// its `sleepThreshold` for its `sleepTime`; an island sleeps when all its
// bodies want to (Bullet's islands decide that in the next step). A tiny
// body that still spins a little has almost no energy and sleeps; a heavy
// one that creeps does not. Kinematic bodies keep Bullet's rule (their rest
// is decided by the sync, see Rest).
void PhysicsWorld::Impl::World::updateActivationState(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.isStaticOrKinematicObject()) {
      body.updateDeactivation(timeStep);
      if (body.wantsSleeping()) body.setActivationState(ISLAND_SLEEPING);
      continue;
    }
    const int state = body.getActivationState();
    if (state == DISABLE_DEACTIVATION) continue;
    if (state == ISLAND_SLEEPING) {
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      continue;
    }
    const Rigidbody& rb = *static_cast<const BodyEntry*>(static_cast<Owner*>(body.getUserPointer()))->rb;
    if (!(TwiceEnergyPerMass(body) < 2 * btScalar(rb.sleepThreshold))) {
      body.setDeactivationTime(0);
      body.setActivationState(ACTIVE_TAG);
      continue;
    }
    body.setDeactivationTime(body.getDeactivationTime() + timeStep);
    // (Half a step's grace: the time is a sum of steps.)
    if (state == WANTS_DEACTIVATION || body.getDeactivationTime() > rb.sleepTime - timeStep / 2)
      body.setActivationState(WANTS_DEACTIVATION);
  }
}

void PhysicsWorld::Impl::WakeTouching(BodyEntry& b) {
  if (b.inWorld) WakeTouching(b.body.get());
}

void PhysicsWorld::Impl::WakeTouching(const btCollisionObject* self) {
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* other = m->getBody0() == self   ? m->getBody1()
                                     : m->getBody1() == self ? m->getBody0()
                                                             : nullptr;
    if (other && !other->isStaticOrKinematicObject()) const_cast<btCollisionObject*>(other)->activate(true);
  }
}

// A resting kinematic body about to leave Bullet's world (or be rebuilt)
// wakes what it held up.
void PhysicsWorld::Impl::RemoveBody(BodyEntry& b) {
  if (b.kinematic && b.body->getActivationState() == ISLAND_SLEEPING) WakeTouching(b);
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void PhysicsWorld::Impl::ApplyForces(BodyEntry& b, float step) {
  Rigidbody& rb = *b.rb;
  if (!rb.pushed_) return;  // nothing was added since the last step
  btRigidBody& body = *b.body;
  if (rb.pushedAtPoints_) {
    // About the centre: the moment about the origin less the centre's arm.
    const Vec3 arm = FromBt(body.getWorldTransform().getBasis() * b.com);
    for (int m = 0; m < 4; ++m) {
      const Vec3 turn = rb.pointMoment_[m] - glm::cross(arm, rb.pointForce_[m]);
      if (turn != Vec3(0)) rb.AddTorque(turn, static_cast<ForceMode>(m));
      rb.pointForce_[m] = rb.pointMoment_[m] = Vec3(0);
    }
    rb.pushedAtPoints_ = false;
  }
  const Vec3 linear =
      rb.linearImpulse_ + rb.force_ * step + rb.acceleration_ * b.mass * step + rb.linearVelocityChange_ * b.mass;
  const Vec3 torque = rb.angularImpulse_ + rb.torque_ * step;
  const Vec3 spin = rb.angularVelocityChange_ + rb.angularAcceleration_ * step;
  rb.linearImpulse_ = rb.force_ = rb.acceleration_ = rb.linearVelocityChange_ = Vec3(0);
  rb.angularImpulse_ = rb.torque_ = rb.angularVelocityChange_ = rb.angularAcceleration_ = Vec3(0);
  rb.pushed_ = false;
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

void PhysicsWorld::Impl::PullBack() {
  for (auto& up : bodies) {
    BodyEntry& b = *up;
    if (!b.inWorld && !b.parked) continue;
    const bool moves = b.kinematic ? b.moveTargetThisStep : b.body->isActive();
    if (!moves) continue;
    const btTransform pose = b.ToObject(b.body->getWorldTransform());
    Transform& t = b.rb->transform();
    // Colliders on the object that were current and all keep their place in
    // the body's compound have nothing for the next sync to do: Bullet's
    // body already stands where the object now is.
    // (The watcher is one of its own members, or none is.)
    ColliderEntry* head = nullptr;
    if (const Transform::MoveWatch* watch = t.moveWatch())
      for (ColliderEntry* e : b.members)
        if (static_cast<const Transform::MoveWatch*>(e) == watch) {
          head = e;
          break;
        }
    bool fixed = head && !head->movedQueued;
    for (ColliderEntry* e = fixed ? head : nullptr; e && fixed; e = e->nextOnTransform)
      fixed = e->placed && e->body == &b && !e->own && e->stamp == t.changeStamp() && FixedOnBody(*e, b);
    t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    b.stamp = CleanStamp(t);
    b.posedAt = steps;  // Bullet moved it: the next step's pairs see the new pose
    if (fixed && head->movedQueued) {
      moved[head->movedSlot] = nullptr;
      head->movedQueued = false;
      for (ColliderEntry* e = head; e; e = e->nextOnTransform) {
        e->stamp = b.stamp;
        e->posedAt = steps;
      }
      b.partsPosedAt = steps;
    }
  }
}

void PhysicsWorld::Impl::SetGravity(Vec3 g) {
  gravity = g;
  world.setGravity(ToBt(g));
  for (auto& b : bodies)
    if (b->body && b->applied) {
      b->body->setGravity(b->gravity && !b->kinematic ? ToBt(g) : btVector3(0, 0, 0));
      if (b->dynamic()) b->body->activate(true);
    }
}

}  // namespace sd
