// Which colliders Bullet pairs, and which layers meet.
#include <algorithm>
#include <bit>
#include <string>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"

namespace sd {

using namespace physics_detail;

namespace {
// The one-pass search is chosen when more than 1 in this many of the moving
// objects leave their bounds in a step.
constexpr unsigned kOnePassShare = 4;
}  // namespace

Side physics_detail::SideOf(const btCollisionObject* o) {
  auto* owner = o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
  if (!owner) return {};
  if (owner->kind == Owner::kCollider) {
    auto* e = static_cast<ColliderEntry*>(owner);
    return {e->body, e->trigger, 1u << e->layer, true};
  }
  auto* b = static_cast<BodyEntry*>(owner);
  return {b, false, b->layerBits, !b->solids.empty()};
}

bool PhysicsWorld::Impl::LayerBitsMeet(unsigned a, unsigned b) const {
  for (unsigned bits = a; bits; bits &= bits - 1)
    if (layerMatrix[std::countr_zero(bits)] & b) return true;
  return false;
}

bool PhysicsWorld::Impl::ShouldPair(const btCollisionObject* o0, const btCollisionObject* o1) const {
  return ShouldPair(SideOf(o0), SideOf(o1));
}

bool PhysicsWorld::Impl::ShouldPair(const Side& a, const Side& b) const {
  if (!a.valid || !b.valid) return false;
  if (!a.body && !b.body) return false;
  if (a.body == b.body) return false;
  if (!a.trigger && !b.trigger) {
    const bool dynamic = (a.body && a.body->dynamic()) || (b.body && b.body->dynamic());
    if (!dynamic) return false;
  }
  return LayerBitsMeet(a.layers, b.layers);
}

ColliderEntry* physics_detail::Resolve(const btCollisionObject* o, int childIndex) {
  auto* owner = o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
  if (!owner) return nullptr;
  if (owner->kind == Owner::kCollider) return static_cast<ColliderEntry*>(owner);
  auto* b = static_cast<BodyEntry*>(owner);
  if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
  return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

namespace {
size_t Slot(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & mask; }
}  // namespace

PairRecord* PairSet::Find(uint64_t key) {
  Purge();
  if (recs_.empty()) return nullptr;
  if (!indexed_) Index();
  const size_t mask = slots_.size() - 1;
  for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == 0) return nullptr;
    if (recs_[s - 1].key == key) return &recs_[s - 1];
  }
}

void PairSet::Index() {
  size_t n = 16;
  while (n < recs_.size() * 2) n *= 2;
  slots_.assign(n, 0);
  const size_t mask = n - 1;
  for (size_t r = 0; r < recs_.size(); ++r) {
    size_t i = Slot(recs_[r].key, mask);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(r + 1);
  }
  indexed_ = true;
}

size_t PairSet::size() {
  Purge();
  return recs_.size();
}

void PairSet::Merge(const std::vector<PairRecord>& fresh) {
  if (fresh.empty()) return;
  Purge();
  merged_.clear();
  merged_.reserve(recs_.size() + fresh.size());
  std::merge(recs_.begin(), recs_.end(), fresh.begin(), fresh.end(), std::back_inserter(merged_),
             [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
  recs_.swap(merged_);
  indexed_ = false;
}

void PairSet::Purge() {
  if (ended_.empty()) return;
  std::sort(ended_.begin(), ended_.end());
  auto gone = [&](uint32_t serial) { return std::binary_search(ended_.begin(), ended_.end(), serial); };
  const size_t before = recs_.size();
  std::erase_if(recs_, [&](const PairRecord& r) {
    return gone(static_cast<uint32_t>(r.key >> 32)) || gone(static_cast<uint32_t>(r.key));
  });
  if (recs_.size() != before) indexed_ = false;
  ended_.clear();
}

void PhysicsWorld::Impl::World::updateAabbs() {
  btBroadphaseInterface& bp = *getBroadphase();
  const int64_t recent = impl->steps - 2;
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    if (!o->isActive()) continue;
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
  // get zero again, so Bullet's work for it is skipped.
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
    if (!body || !body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
    const bool still = body->getInterpolationWorldTransform() == body->getWorldTransform() &&
                       body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero() &&
                       body->getInterpolationLinearVelocity().isZero() &&
                       body->getInterpolationAngularVelocity().isZero();
    if (!still) body->saveKinematicState(timeStep);
  }
}

void PhysicsWorld::Impl::ChoosePairSearch() {
  // After each pass the broadphase holds a running mean of the objects that
  // left their bounds per step (m_updates_done; riders are not counted). One
  // object's search walks both trees from the top; the one pass walks the
  // moving tree once, which pays as soon as a fair share of it moves. Either
  // finds the same pairs, and events do not depend on the order Bullet finds
  // them in.
  const auto leaves = static_cast<unsigned>(broadphase.m_sets[0].m_leaves);
  const unsigned moving = leaves - std::min(leaves, broadphase.ridersInMovingTree());
  broadphase.m_deferedcollide = moving > 0 && broadphase.m_updates_done * kOnePassShare > moving;
}

namespace {

// A trigger riding on a body: its own object, kinematic and without contact
// response (see Place).
bool RidesOnBody(const void* user) {
  const auto* o = static_cast<const btCollisionObject*>(user);
  constexpr int kRiderFlags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (!o || (o->getCollisionFlags() & kRiderFlags) != kRiderFlags) return false;
  const auto* owner = static_cast<const Owner*>(o->getUserPointer());
  return owner && owner->kind == Owner::kCollider;
}

bool BoxesMeet(const btVector3& lo0, const btVector3& hi0, const btVector3& lo1, const btVector3& hi1) {
  return lo0.x() <= hi1.x() && lo1.x() <= hi0.x() && lo0.y() <= hi1.y() && lo1.y() <= hi0.y() &&
         lo0.z() <= hi1.z() && lo1.z() <= hi0.z();
}

// Grid cells are hashed into buckets; a bucket may hold several cells.
uint32_t Bucket(int x, int z, int level, uint32_t mask) {
  const uint64_t k = ((uint64_t(uint32_t(x)) << 32) | uint32_t(z)) + uint64_t(level) * 0xc2b2ae3d27d4eb4full;
  return static_cast<uint32_t>((k * 0x9e3779b97f4a7c15ull) >> 40) & mask;
}

}  // namespace

btBroadphasePair* PhysicsWorld::Impl::PairCache::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  if (broadphase && (broadphase->IsRider(p0) || broadphase->IsRider(p1))) return nullptr;
  if (btBroadphasePair* held = findPair(p0, p1)) return held;
  return btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
}

btBroadphaseProxy* PhysicsWorld::Impl::Broadphase::createProxy(const btVector3& lo, const btVector3& hi, int shapeType,
                                                              void* user, int group, int mask, btDispatcher* d) {
  const bool rider = RidesOnBody(user);
  btBroadphaseProxy* p = nullptr;
  if (rider) {
    // Made without Bullet's search of the trees.
    const bool deferred = m_deferedcollide;
    m_deferedcollide = true;
    p = btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, d);
    m_deferedcollide = deferred;
    ++riders;
  } else {
    changed = true;
    p = btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, d);
  }
  const auto id = static_cast<size_t>(p->m_uniqueId);
  if (id >= info.size()) info.resize(std::max(id + 1, info.size() * 2));
  ProxyInfo& pi = info[id];
  pi = ProxyInfo{};
  pi.kind = rider ? kRider : kOther;
  if (rider) {
    // A touching pair lasts while within the smaller of the two shapes'
    // breaking thresholds: a rider's own bounds the search's look.
    const auto* o = static_cast<const btCollisionObject*>(user);
    pi.slack = static_cast<float>(o->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold));
    if (!(pi.slack >= 0 && pi.slack < 1e6f)) pi.slack = 0;
  }
  Moved(p);
  return p;
}

void PhysicsWorld::Impl::Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* d) {
  const auto id = static_cast<size_t>(proxy->m_uniqueId);
  if (id < info.size()) {
    if (info[id].kind == kRider) --riders;
    info[id].kind = kGone;
  }
  gone = true;
  btDbvtBroadphase::destroyProxy(proxy, d);
}

void PhysicsWorld::Impl::Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi,
                                             btDispatcher* d) {
  const bool same = lo == proxy->m_aabbMin && hi == proxy->m_aabbMax;
  if (IsRider(proxy)) {
    // The trees are kept as Bullet keeps them (rays read them); its search
    // and its count of movers are left out.
    const bool deferred = m_deferedcollide;
    const unsigned done = m_updates_done, calls = m_updates_call;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, lo, hi, d);
    m_deferedcollide = deferred;
    m_updates_done = done;
    m_updates_call = calls;
  } else {
    const bool still = static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT;
    const unsigned before = m_updates_done;
    btDbvtBroadphase::setAabb(proxy, lo, hi, d);
    if (still || m_updates_done != before) changed = true;
  }
  if (!same) Moved(proxy);
}

void PhysicsWorld::Impl::Broadphase::Moved(btBroadphaseProxy* p) {
  ProxyInfo& pi = info[static_cast<size_t>(p->m_uniqueId)];
  if (pi.movedAt == search) return;
  pi.movedAt = search;
  moved.emplace_back(static_cast<uint32_t>(p->m_uniqueId), p);
}

void PhysicsWorld::Impl::Broadphase::calculateOverlappingPairs(btDispatcher* d) {
  const bool onePass = m_deferedcollide;
  if (!changed) m_deferedcollide = false;  // nothing to search: clean-up and upkeep only
  btDbvtBroadphase::calculateOverlappingPairs(d);
  m_deferedcollide = onePass;
  changed = false;
  SearchRiders();
}

template <class Each>
void PhysicsWorld::Impl::Broadphase::WalkStill(const btVector3& lo, const btVector3& hi, Each&& each) {
  const btDbvtNode* root = m_sets[1].m_root;
  if (!root) return;
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    const btDbvtNode* n = stack.back();
    stack.pop_back();
    if (!BoxesMeet(lo, hi, n->volume.Mins(), n->volume.Maxs())) continue;
    if (n->isinternal()) {
      stack.push_back(n->childs[0]);
      stack.push_back(n->childs[1]);
    } else {
      each(static_cast<btBroadphaseProxy*>(n->data));
    }
  }
}

void PhysicsWorld::Impl::Broadphase::SearchRiders() {
  if (moved.empty() && !gone) return;
  const uint32_t now = search;
  // Pairs of what moved or left are found again (or not at all).
  std::erase_if(pairs, [&](const RiderPair& rp) {
    const ProxyInfo &a = info[rp.id0], &b = info[rp.id1];
    return a.kind == kGone || b.kind == kGone || a.movedAt == now || b.movedAt == now;
  });
  gone = false;
  if (riders == 0) {
    ridersMoving = 0;
    moved.clear();
    ++search;
    return;
  }
  // The moving set: every proxy in Bullet's moving tree, which holds all
  // that moved since the last search (and what moved a step before).
  movingSet.clear();
  members.clear();
  loose.clear();
  widths.clear();
  ridersMoving = 0;
  for (int st = 0; st < STAGECOUNT; ++st)
    for (btDbvtProxy* q = m_stageRoots[st]; q; q = q->links[1]) {
      ProxyInfo& qi = info[static_cast<size_t>(q->m_uniqueId)];
      qi.slot = static_cast<uint32_t>(movingSet.size());
      movingSet.push_back(q);
      const btVector3 grow(qi.slack, qi.slack, qi.slack);
      Member m{q->m_aabbMin - grow, q->m_aabbMax + grow, SideOf(static_cast<const btCollisionObject*>(q->m_clientObject)),
               0, 0, 0, qi.kind == kRider, qi.movedAt == now};
      const btVector3 size = m.hi - m.lo;
      m.width = std::max(size.x(), size.z());
      if (m.rider) {
        ++ridersMoving;
        if (m.width < 1e6f) widths.push_back(m.width);  // and not NaN
      }
      members.push_back(m);
    }
  // The grid has levels, each four times as coarse as the one below; the
  // finest has cells as wide as the widest moving rider up to twice the
  // middle one. A member sits in
  // the cell of its lower corner on the finest level whose cells are not
  // narrower than it, so a proxy's partners on a level lie in the cells
  // from one before its own lower corner's to its upper corner's.
  if (!widths.empty()) {
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    const float middle = widths[widths.size() / 2];
    cellSize = middle;
    for (float w : widths)
      if (w <= 2 * middle) cellSize = std::max(cellSize, w);
    if (!(cellSize > 1e-3f)) cellSize = 1e-3f;
  }
  unsigned levels = 0;  // a bit for each level in use
  size_t entries = 0;
  for (uint32_t i = 0; i < members.size(); ++i) {
    Member& m = members[i];
    m.level = -1;
    float cell = cellSize;
    for (int level = 0; level < kLevels; ++level, cell *= 4) {
      if (!(m.width <= cell)) continue;
      const float x = std::floor(m.lo.x() / cell), z = std::floor(m.lo.z() / cell);
      if (x >= -1e8f && x <= 1e8f && z >= -1e8f && z <= 1e8f) {
        m.level = level;
        m.x = static_cast<int>(x);
        m.z = static_cast<int>(z);
        levels |= 1u << level;
        ++entries;
      }
      break;
    }
    if (m.level < 0) loose.push_back(i);  // too wide or too far out (or NaN): looked at by every search
  }
  uint32_t buckets = 64;
  while (buckets < entries * 2) buckets *= 2;
  const uint32_t mask = buckets - 1;
  bucketStart.assign(buckets + 1, 0);
  for (const Member& m : members)
    if (m.level >= 0) ++bucketStart[Bucket(m.x, m.z, m.level, mask) + 1];
  for (uint32_t b = 0; b < buckets; ++b) bucketStart[b + 1] += bucketStart[b];
  bucketEntries.resize(entries);
  // Each bucket's start serves as its cursor, then starts are shifted back.
  for (uint32_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    if (m.level >= 0)
      bucketEntries[bucketStart[Bucket(m.x, m.z, m.level, mask)]++] = {
          {m.lo.x(), m.lo.y(), m.lo.z()}, {m.hi.x(), m.hi.y(), m.hi.z()}, m.x, m.z, m.level, i};
  }
  for (uint32_t b = buckets; b > 0; --b) bucketStart[b] = bucketStart[b - 1];
  bucketStart[0] = 0;

  auto add = [&](btBroadphaseProxy* a, btBroadphaseProxy* b) {
    if (a->m_uniqueId > b->m_uniqueId) std::swap(a, b);
    pairs.push_back({a, b, static_cast<uint32_t>(a->m_uniqueId), static_cast<uint32_t>(b->m_uniqueId)});
  };
  // One moved proxy against a member of the moving set: each pair once
  // (between two moved ones, from the one first in the set), one side a rider.
  auto meet = [&](uint32_t i, uint32_t j) {
    const Member &mi = members[i], &mj = members[j];
    if (i == j || (!mi.rider && !mj.rider) || (mj.movedNow && j < i)) return false;
    return BoxesMeet(mi.lo, mi.hi, mj.lo, mj.hi) && impl->ShouldPair(mi.side, mj.side);
  };
  for (const auto& [id, p] : moved) {
    const ProxyInfo& pi = info[id];
    if (pi.kind == kGone || pi.movedAt != now) continue;
    const uint32_t i = pi.slot;
    if (i >= movingSet.size() || movingSet[i] != p) continue;  // not in the moving tree: nothing Bullet holds
    const Member& m = members[i];
    const float lo[3] = {m.lo.x(), m.lo.y(), m.lo.z()}, hi[3] = {m.hi.x(), m.hi.y(), m.hi.z()};
    float cell = cellSize;
    bool all = false;  // too wide for the grid: every member is looked at
    for (int level = 0; level < kLevels && !all; ++level, cell *= 4) {
      if (!(levels & (1u << level))) continue;
      const float x0 = std::floor(lo[0] / cell) - 1, x1 = std::floor(hi[0] / cell);
      const float z0 = std::floor(lo[2] / cell) - 1, z1 = std::floor(hi[2] / cell);
      if (!(x0 >= -1e8f && x1 <= 1e8f && z0 >= -1e8f && z1 <= 1e8f) ||
          (x1 - x0 + 1) * (z1 - z0 + 1) > static_cast<float>(entries)) {
        all = true;
        break;
      }
      for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x)
        for (int z = static_cast<int>(z0); z <= static_cast<int>(z1); ++z) {
          const uint32_t b = Bucket(x, z, level, mask);
          for (uint32_t k = bucketStart[b]; k < bucketStart[b + 1]; ++k) {
            const Entry& e = bucketEntries[k];
            // A bucket may hold other cells too.
            // (One branch for the whole test: which of these fail is not foreseeable.)
            const bool hit = (e.x == x) & (e.z == z) & (e.level == level) & (e.lo[0] <= hi[0]) &
                             (e.hi[0] >= lo[0]) & (e.lo[2] <= hi[2]) & (e.hi[2] >= lo[2]) & (e.lo[1] <= hi[1]) &
                             (e.hi[1] >= lo[1]);
            if (!hit) continue;
            if (meet(i, e.member)) add(p, movingSet[e.member]);
          }
        }
    }
    if (all) {
      for (uint32_t j = 0; j < members.size(); ++j)
        if (meet(i, j)) add(p, movingSet[j]);
    } else {
      for (uint32_t j : loose)
        if (meet(i, j)) add(p, movingSet[j]);
    }
    // The still tree: nothing there moved since the last search.
    WalkStill(m.lo, m.hi, [&](btBroadphaseProxy* q) {
      const ProxyInfo& qi = info[static_cast<size_t>(q->m_uniqueId)];
      if (!m.rider && qi.kind != kRider) return;
      const btVector3 grow(qi.slack, qi.slack, qi.slack);
      if (BoxesMeet(m.lo, m.hi, q->m_aabbMin - grow, q->m_aabbMax + grow) &&
          impl->ShouldPair(m.side, SideOf(static_cast<const btCollisionObject*>(q->m_clientObject))))
        add(p, q);
    });
  }
  moved.clear();
  ++search;
}

void PhysicsWorld::Impl::Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache,
                                                               const btDispatcherInfo& info, btDispatcher* d) {
  btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, d);
  for (const auto& rp : impl->broadphase.riderPairs()) {
    const auto* o0 = static_cast<const btCollisionObject*>(rp.p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(rp.p1->m_clientObject);
    impl->TouchTriggers(o0, o1, needsCollision(o0, o1));
  }
}

void PhysicsWorld::Impl::SetLayersCollide(int a, int b, bool collide) {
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

}  // namespace sd
