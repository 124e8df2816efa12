// One fixed step: sync, forces and joints, Bullet's step, pull-back,
// broken joints, contact events.
#include <algorithm>
#include <vector>

#include "platform/physics/Joint.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

void PhysicsWorld::Impl::Sync() {
  for (auto& b : bodies)
    if (!b->body) CreateBody(*b);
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
  // A body a joint uses stays in Bullet's world, whatever it carries.
  for (auto& b : bodies) b->jointed = false;
  for (auto& je : joints) {
    if (BodyEntry* a = OwnBody(*je->joint)) a->jointed = true;
    je->connectedNow = je->joint->connectedBody.get();
    if (Rigidbody* c = je->connectedNow; c && c->entry_) c->entry_->jointed = true;
  }
  for (auto& b : bodies) SyncBody(*b);
}

void PhysicsWorld::Impl::World::predictUnconstraintMotion(btScalar timeStep) {
  // Bullet damps every dynamic body's speeds and predicts where it goes. A
  // sleeping body that stands still would keep its zero speeds, and its
  // prediction is read only once it moves, so it is left alone.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity().isZero() &&
        body->getAngularVelocity().isZero())
      continue;
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

void PhysicsWorld::Impl::Step(float step) {
  ChoosePairSearch();
  Sync();
  for (auto& b : bodies) {
    b->preLinear = b->body->getLinearVelocity();
    b->preAngular = b->body->getAngularVelocity();
    ApplyForces(*b, step);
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

}  // namespace sd
