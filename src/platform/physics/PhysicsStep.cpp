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
  // New colliders go into Bullet's bounding volume tree in a shuffled (but
  // fixed) order: a level's floors come in row by row, and inserting them
  // in that order would leave the tree a long list.
  std::vector<ColliderEntry*> fresh;
  // Colliders whose transforms moved (or whose layer changed) told us so;
  // every other collider only has its own fields compared (a layer change
  // reaches us through the same watch, which every collider has).
  std::vector<MoveRecord*> moved;
  moved.swap(movedRecords);
  for (MoveRecord* r : moved) r->queued = false;
  for (MoveRecord* r : moved)
    for (ColliderEntry* e : r->colliders)
      if (e->placed) SyncCollider(*e);
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderEntry& e = *colliders[i];
    if (!e.placed)
      fresh.push_back(&e);
    else if (FieldsChanged(e))
      SyncCollider(e);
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
    if (Rigidbody* c = je->joint->connectedBody.get(); c && c->entry_) c->entry_->jointed = true;
  }
  for (auto& b : bodies) SyncBody(*b);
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
