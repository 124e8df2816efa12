// One fixed step: sync, forces and joints, Bullet's step, pull-back,
// broken joints, contact events.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

void PhysicsWorld::Impl::Sync() {
  if (unbuiltBodies > 0) {
    for (auto& b : bodies)
      if (!b->body) CreateBody(*b);
    unbuiltBodies = 0;
  }
  // A body a joint uses stays in Bullet's world, whatever it carries
  // (worked out below, after the colliders).
  for (BodyEntry* b : jointedBodies) b->jointed = false;
  jointedBodies.clear();
  // Only colliders that were told of something are looked at. First those
  // whose transforms moved (or whose layer changed), in the order they were
  // told; then those whose fields were set, in the world's list order.
  // (The queues trade places with the scratch lists, keeping both allocations.)
  std::vector<ColliderEntry*>& movedNow = syncMoved;
  std::vector<ColliderEntry*>& changedNow = syncChanged;
  movedNow.clear();
  changedNow.clear();
  movedNow.swap(moved);
  changedNow.swap(changed);
  for (ColliderEntry* head : movedNow)
    if (head) head->movedQueued = false;
  for (ColliderEntry* e : changedNow)
    if (e) e->changedQueued = false;
  synced = 0;
  // Every collider's shape was built for its world scale as of the last
  // sync; unless a scale or a parent changed since, a move kept it.
  const uint64_t scales = Transform::scaleVersion() + GameObject::hierarchyVersion();
  rescaled = scales != scalesAt;
  scalesAt = scales;
  for (ColliderEntry* head : movedNow)
    for (ColliderEntry* e = head; e; e = e->nextOnTransform)
      if (e->placed) {
        SyncCollider(*e);
        ++synced;
      }
  std::erase(changedNow, nullptr);
  synced += changedNow.size();
  std::sort(changedNow.begin(), changedNow.end(),
            [](const ColliderEntry* x, const ColliderEntry* y) { return x->index < y->index; });
  // New colliders go into Bullet's bounding volume tree in a shuffled (but
  // fixed) order: a level's floors come in row by row, and inserting them
  // in that order would leave the tree a long list.
  std::vector<ColliderEntry*>& fresh = syncFresh;
  fresh.clear();
  for (ColliderEntry* e : changedNow) {
    if (!e->placed)
      fresh.push_back(e);
    else if (FieldsChanged(*e))
      SyncCollider(*e);
  }
  uint64_t seed = 0x9e3779b97f4a7c15ull;
  for (size_t i = fresh.size(); i > 1; --i) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    std::swap(fresh[i - 1], fresh[seed % i]);
  }
  for (ColliderEntry* e : fresh) SyncCollider(*e);
  auto joined = [&](BodyEntry* b) {
    if (b->jointed) return;
    b->jointed = true;
    jointedBodies.push_back(b);
  };
  for (auto& je : joints) {
    if (BodyEntry* a = OwnBody(*je)) joined(a);
    je->connectedNow = je->joint->connectedBody.get();
    if (Rigidbody* c = je->connectedNow; c && c->entry_) joined(c->entry_);
  }
  awakeKinematic.clear();
  // Every body leaves this pass with its settings applied, so while none is
  // written until the next, they need no comparing there.
  const uint64_t writes = BodySettings::writes();
  const bool settled = writes == settingsSeen;
  settingsSeen = writes;
  for (auto& up : bodies) {
    BodyEntry& b = *up;
    if (!BodyUnchanged(b, settled)) {
      SyncBody(b);
    } else {
      // What SyncBody does for it: no move this step, and a kinematic body
      // in the world rests or wakes (one asleep that nothing touched stays so).
      b.moveTargetThisStep = false;
      if (!b.kinematic || !b.inWorld || StaysAtRest(b)) continue;
      Rest(b, b.body->getActivationState() == ISLAND_SLEEPING);
    }
    if (b.kinematic && b.inWorld && b.body->getActivationState() != ISLAND_SLEEPING) awakeKinematic.push_back(&b);
  }
}

void PhysicsWorld::Impl::Step(float step) {
  ChoosePairSearch();
  Sync();
  for (auto& b : bodies) {
    b->preLinear = b->body->getLinearVelocity();
    b->preAngular = b->body->getAngularVelocity();
    if (b->rb->pushed_) ApplyForces(*b, step);
  }
  std::vector<Ref<Joint>> broken;
  SyncJoints(step, broken);
  candidates.clear();
  departuresAtDispatch = departures;
  world.stepSimulation(step, 0, step);
  ++steps;
  PullBack();
  for (auto& up : joints)
    if (up->constraint && !up->constraint->isEnabled()) Break(*up, broken);
  NotifyBroken(broken);
  DeliverContacts();
}

void PhysicsWorld::Impl::World::updateAabbs() {
  btBroadphaseInterface& bp = *getBroadphase();
  const int64_t recent = impl->steps - 2;
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    // (A resting kinematic body sleeps, but is handed over as when awake,
    // so that the broadphase keeps the same sets and finds pairs in the same order.)
    if (!o->isActive() && !o->isKinematicObject()) continue;
    // Bullet moves only dynamic bodies. Everything else here (kinematic
    // bodies, triggers riding on bodies) has its bounds refreshed by the
    // world whenever it is moved or rebuilt.
    if (!o->isStaticOrKinematicObject()) {
      updateSingleAabb(o);
      continue;
    }
    btBroadphaseProxy* h = o->getBroadphaseHandle();
    auto* owner = static_cast<Owner*>(o->getUserPointer());
    if (!h || !owner) continue;
    int64_t own = -1, posed = -1;
    if (owner->kind == Owner::kCollider) {
      const auto* e = static_cast<const ColliderEntry*>(owner);
      own = e->posedAt;
      posed = std::max(own, e->body ? e->body->posedAt : -1);
    } else {
      own = posed = static_cast<const BodyEntry*>(owner)->posedAt;
    }
    // One that moved of late is handed over again, which keeps it among the
    // broadphase's moving objects, as Bullet's own pass would (one moved in
    // this very step was handed over then); one at rest is left to join the
    // still ones, which moving objects search at no extra cost. Either way
    // the same pairs are found: this only spares the tree work.
    if (posed >= recent && own < impl->steps) bp.setAabb(h, h->m_aabbMin, h->m_aabbMax, m_dispatcher1);
  }
}

void PhysicsWorld::Impl::World::saveKinematicState(btScalar timeStep) {
  // A kinematic body's velocity for the step comes from how far it moved
  // since the last; one that stands where it stood, already at rest, would
  // get zero again, so Bullet's work for it is skipped. The world's own
  // list holds every body in Bullet's world, and no trigger object.
  // The world writes a body's pose only with its posedAt: one this pass
  // left where it stood in the last step and not posed since still stands
  // there, without comparing the poses.
  // Only the bodies the sync left awake can be awake kinematic bodies here:
  // nothing between the sync and the step wakes a kinematic body but the
  // joint sync, and the bodies it wakes are those of its joints, which the
  // sync keeps awake. (The pass is the same for each body whatever the
  // order; one is seen once.)
  const int64_t step = impl->steps;
  auto save = [&](BodyEntry& b) {
    if (!b.inWorld || b.settledAt == step) return;
    btRigidBody& body = *b.body;
    if (!body.isKinematicObject() || body.getActivationState() == ISLAND_SLEEPING) return;
    const bool atRest = body.getLinearVelocity().isZero() && body.getAngularVelocity().isZero() &&
                        body.getInterpolationLinearVelocity().isZero() &&
                        body.getInterpolationAngularVelocity().isZero();
    const bool stands = (b.settledAt == step - 1 && b.posedAt < step) ||
                        body.getInterpolationWorldTransform() == body.getWorldTransform();
    if (!atRest || !stands) {
      if (!b.turn) b.turn = std::make_unique<KinematicTurn>();
      SaveKinematicState(body, *b.turn, timeStep);
    }
    b.settledAt = step;
  };
  for (BodyEntry* b : impl->awakeKinematic) save(*b);
  impl->awakeKinematic.clear();
}

}  // namespace sd
