#include "platform/physics/IslandPass.h"

#include <cstring>

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

namespace sd::physics_detail {

namespace {

// The island a manifold is solved with: its first body's, or its second's
// when the first is in none.
inline int IslandOf(const btPersistentManifold* m) {
  const btCollisionObject* a = m->getBody0();
  return a->getIslandTag() >= 0 ? a->getIslandTag() : m->getBody1()->getIslandTag();
}

// Bullet's orders: bodies by island, manifolds by island.
struct ElementByIsland {
  bool operator()(const btElement& lhs, const btElement& rhs) const { return lhs.m_id < rhs.m_id; }
};

struct ManifoldByIsland {
  bool operator()(const btPersistentManifold* lhs, const btPersistentManifold* rhs) const {
    return IslandOf(lhs) < IslandOf(rhs);
  }
};

}  // namespace

void IslandPass::BuildAndProcess(btDispatcher* dispatcher, btCollisionWorld* world, IslandCallback* callback) {
  if (!getSplitIslands()) {
    buildAndProcessIslands(dispatcher, world, callback);
    return;
  }
  Build(dispatcher, world);
  Process(world, callback);
}

void IslandPass::SortBodies() {
  btUnionFind& uf = getUnionFind();
  const int n = uf.getNumElements();
  for (int i = 0; i < n; ++i) uf.getElement(i).m_id = uf.find(i);
  if (n == 0) return;
  btElement* elements = &uf.getElement(0);
  const size_t bytes = sizeof(btElement) * static_cast<size_t>(n);
  if (elementsIn_.size() == static_cast<size_t>(n) && std::memcmp(elementsIn_.data(), elements, bytes) == 0) {
    std::memcpy(elements, elementsOut_.data(), bytes);
    return;
  }
  ++bodySorts_;
  elementsIn_.assign(elements, elements + n);
  // Bullet's sort, on the union-find's own array.
  sorting_.resize(n);
  std::memcpy(&sorting_[0], elements, bytes);
  sorting_.quickSort(ElementByIsland());
  std::memcpy(elements, &sorting_[0], bytes);
  elementsOut_.assign(elements, elements + n);
}

void IslandPass::Build(btDispatcher* dispatcher, btCollisionWorld* world) {
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  manifolds_.resize(0);
  SortBodies();
  btUnionFind& uf = getUnionFind();
  const int n = uf.getNumElements();
  // An island sleeps when none of its bodies is awake and not about to
  // sleep; one that does not wakes its sleeping bodies.
  for (int start = 0, end = 0; start < n; start = end) {
    const int island = uf.getElement(start).m_id;
    for (end = start + 1; end < n && uf.getElement(end).m_id == island; ++end) {
    }
    bool allSleeping = true;
    for (int i = start; i < end; ++i) {
      const btCollisionObject* o = objects[uf.getElement(i).m_sz];
      if (o->getIslandTag() == island &&
          (o->getActivationState() == ACTIVE_TAG || o->getActivationState() == DISABLE_DEACTIVATION))
        allSleeping = false;
    }
    for (int i = start; i < end; ++i) {
      btCollisionObject* o = objects[uf.getElement(i).m_sz];
      if (o->getIslandTag() != island) continue;
      if (allSleeping) {
        // (Bullet's setter leaves a state as it is when it is already this one.)
        if (o->getActivationState() != ISLAND_SLEEPING) o->setActivationState(ISLAND_SLEEPING);
      } else if (o->getActivationState() == ISLAND_SLEEPING) {
        o->setActivationState(WANTS_DEACTIVATION);
        o->setDeactivationTime(0.f);
      }
    }
  }
  // The manifolds of pairs with a body awake, for the solver; an awake
  // kinematic body wakes what it touches.
  const bool deterministic = world->getDispatchInfo().m_deterministicOverlappingPairs;
  const int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    if (deterministic && m->getNumContacts() == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if ((!a || a->getActivationState() == ISLAND_SLEEPING) && (!b || b->getActivationState() == ISLAND_SLEEPING))
      continue;
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (dispatcher->needsResponse(a, b)) manifolds_.push_back(m);
  }
}

void IslandPass::SortManifolds() {
  const int n = manifolds_.size();
  scratch_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = manifolds_[i];
    scratch_[static_cast<size_t>(i)] = {m, IslandOf(m)};
  }
  if (scratch_ == manifoldsIn_) {
    for (int i = 0; i < n; ++i) manifolds_[i] = manifoldsOut_[static_cast<size_t>(i)];
    return;
  }
  ++manifoldSorts_;
  manifoldsIn_.swap(scratch_);
  manifolds_.quickSort(ManifoldByIsland());
  manifoldsOut_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) manifoldsOut_[static_cast<size_t>(i)] = manifolds_[i];
}

void IslandPass::Process(btCollisionWorld* world, IslandCallback* callback) {
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  SortManifolds();
  btUnionFind& uf = getUnionFind();
  const int n = uf.getNumElements();
  const int manifolds = manifolds_.size();
  int startManifold = 0;
  // Each island in turn, its bodies and its run of manifolds; an island
  // with no body awake is not solved.
  for (int start = 0, end = 0; start < n; start = end) {
    const int island = uf.getElement(start).m_id;
    bool sleeping = true;
    for (end = start; end < n && uf.getElement(end).m_id == island; ++end) {
      btCollisionObject* o = objects[uf.getElement(end).m_sz];
      bodies_.push_back(o);
      if (o->isActive()) sleeping = false;
    }
    btPersistentManifold** first = nullptr;
    int run = 0;
    if (startManifold < manifolds && IslandOf(manifolds_[startManifold]) == island) {
      first = &manifolds_[startManifold];
      int endManifold = startManifold + 1;
      while (endManifold < manifolds && IslandOf(manifolds_[endManifold]) == island) ++endManifold;
      run = endManifold - startManifold;
    }
    if (!sleeping) callback->processIsland(&bodies_[0], bodies_.size(), first, run, island);
    startManifold += run;
    bodies_.resize(0);
  }
}

}  // namespace sd::physics_detail
