// Joints: made in Bullet once both bodies are in the world, re-tuned when
// their spring changes, broken (and destroyed, after "OnJointBreak") when
// overloaded.
#include <algorithm>
#include <cmath>

#include "platform/physics/Joint.h"
#include "platform/physics/LinearSpring.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace sd {

using namespace physics_detail;

BodyEntry* PhysicsWorld::Impl::FindOwnBody(const Joint& j) const {
  JointEntry* je = j.entry_;
  BodyEntry* found = nullptr;
  for (const auto& c : j.gameObject().components())
    if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->entry_) {
      found = rb->entry_;
      break;
    }
  if (je) {
    je->own = found;
    je->ownVersion = bodiesVersion;
  }
  return found;
}

void PhysicsWorld::Impl::Unbuild(JointEntry& je) {
  if (!je.constraint) return;
  world.removeConstraint(je.constraint.get());
  je.constraint.reset();
  je.a = je.b = nullptr;
  je.connectedApplied = nullptr;
  --builtJoints;
}

void PhysicsWorld::Impl::Build(JointEntry& je, BodyEntry& a, BodyEntry* b, Rigidbody* connected) {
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
    auto c = std::make_unique<LinearSpring>(*a.body, *rbB, frameA, frameB);
    c->SetSpring(spring->spring, spring->damper);
    je.spring = spring->spring;
    je.damper = spring->damper;
    je.springJoint = spring;
    je.constraint = std::move(c);
  } else {
    je.springJoint = nullptr;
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

// A body's centre of mass moved by `by` (in its object's axes): the anchors of
// its built joints, kept in its Bullet frame, move the other way, so they stay
// at the same points of the object.
void PhysicsWorld::Impl::ShiftJointFrames(BodyEntry& body, const btVector3& by) {
  for (auto& up : joints) {
    JointEntry& je = *up;
    if (!je.constraint || (je.a != &body && je.b != &body)) continue;
    const btVector3 byA = je.a == &body ? -by : btVector3(0, 0, 0);
    const btVector3 byB = je.b == &body ? -by : btVector3(0, 0, 0);
    if (je.springJoint) {
      static_cast<LinearSpring*>(je.constraint.get())->ShiftFrames(byA, byB);
    } else {
      auto& fixed = static_cast<btFixedConstraint&>(*je.constraint);
      btTransform frameA = fixed.getFrameOffsetA(), frameB = fixed.getFrameOffsetB();
      frameA.getOrigin() += byA;
      frameB.getOrigin() += byB;
      fixed.setFrames(frameA, frameB);
    }
  }
}

void PhysicsWorld::Impl::Break(JointEntry& je, std::vector<Ref<Joint>>& broken) {
  if (je.a) je.a->body->activate(true);
  if (je.b) je.b->body->activate(true);
  Unbuild(je);
  je.joint->broken_ = true;
  je.pendingBreak = false;
  broken.emplace_back(je.joint);
}

void PhysicsWorld::Impl::SyncJoints(float step, std::vector<Ref<Joint>>& broken) {
  // The step count moves only after the step: it is read once.
  const int64_t now = steps;
  for (auto& up : joints) {
    JointEntry& je = *up;
    Joint& j = *je.joint;
    if (j.broken_) continue;
    BodyEntry* a = OwnBody(je);
    Rigidbody* connected = je.connectedNow;  // looked up by this step's sync; no game code ran since
    BodyEntry* b = connected ? connected->entry_ : nullptr;
    // Most joints stand built on the bodies they were built on, both still
    // in the world: nothing to rebuild.
    const bool steady = je.constraint && a == je.a && b == je.b && connected == je.connectedApplied && a->inWorld &&
                        (connected ? b && b->inWorld : j.connectedBody.handle().isNull());
    if (!steady) [[unlikely]] {
      // A joint whose connected body has been removed holds to nothing, not to the world.
      const bool partnerGone = !connected && !j.connectedBody.handle().isNull();
      const bool ready = a && a->inWorld && !partnerGone && (!connected || (b && b->inWorld)) && a != b;
      if (je.constraint && (!ready || a != je.a || b != je.b || connected != je.connectedApplied)) Unbuild(je);
      if (!je.constraint && ready) Build(je, *a, b, connected);
      if (!je.constraint) continue;
    }
    const float breakForce = j.breakForce, breakTorque = j.breakTorque;
    if (breakForce <= 0 || breakTorque <= 0) {
      Break(je, broken);  // a break force of 0 gives way at once, whatever the load
      continue;
    }
    // Bullet wakes a sleeping body through a joint only from another dynamic
    // body: one hanging from a kinematic body that the game moved is woken
    // here, or it would stay where it slept while its anchor goes away.
    BodyEntry* ja = je.a;
    BodyEntry* jb = je.b;
    auto moved = [now](const BodyEntry* x) { return x && x->kinematic && x->posedAt == now; };
    auto wake = [](BodyEntry* x) {
      if (x && x->dynamic() && !x->body->isActive()) x->body->activate(true);
    };
    if (moved(ja)) wake(jb);
    if (moved(jb)) wake(ja);
    const float limit = std::min(breakForce, breakTorque);
    je.constraint->setBreakingImpulseThreshold(std::isfinite(limit) ? limit * step : SIMD_INFINITY);
    if (SpringJoint* spring = je.springJoint) {
      if (spring->spring != je.spring || spring->damper != je.damper) [[unlikely]] {
        static_cast<LinearSpring*>(je.constraint.get())->SetSpring(spring->spring, spring->damper);
        je.spring = spring->spring;
        je.damper = spring->damper;
        // A new spring has a new rest: what slept on the old one moves to it.
        ja->body->activate(true);
        if (jb) jb->body->activate(true);
      }
    }
  }
}

void PhysicsWorld::Impl::NotifyBroken(std::vector<Ref<Joint>>& broken) {
  for (auto& r : broken) {
    Joint* j = r.get();
    if (!j) continue;
    const Value arg(j->breakForce);
    SendMessage(j->gameObject(), "OnJointBreak", std::span<const Value>(&arg, 1));
    if (Scene* s = j->gameObject().scene()) s->Destroy(j);
  }
}

}  // namespace sd
