// Contacts: the pairs touching after a step, compared with the step before,
// go out as enter, stay and exit events to the colliders' objects.
#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsOverlap.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace sd {

using namespace physics_detail;

namespace {

bool IsDynamic(const ColliderEntry& e) { return e.body && e.body->dynamic(); }

Vec3 VelocityAt(const ColliderEntry& e, const btVector3& point) {
  if (!e.body) return Vec3(0);
  const btRigidBody& body = *e.body->body;
  const btVector3 rel = point - body.getCenterOfMassPosition();
  return FromBt(e.body->preLinear + e.body->preAngular.cross(rel));
}

// One collider on one side of a broadphase pair: an own object's collider,
// or a solid child of a body's compound (`child`: its place there, -1: the
// object's own shape). `posed`: whether its pose was set for this step
// (else it stands where the last step tested it). Its world pose is worked
// out only if it is tested (TestPose).
struct Part {
  ColliderEntry* e;
  const btCollisionShape* shape;
  int child;
  bool posed;
};

inline Part OwnPart(ColliderEntry& e, const btCollisionObject& o, int64_t step) {
  return {&e, o.getCollisionShape(), -1, e.posedAt >= step || (e.body && e.body->posedAt >= step)};
}

// The one collider a Bullet object stands for, if it stands for exactly one.
inline bool OnlyPart(const btCollisionObject& o, Owner& owner, int64_t step, Part& out) {
  if (owner.kind == Owner::kCollider) {
    out = OwnPart(static_cast<ColliderEntry&>(owner), o, step);
    return true;
  }
  auto& b = static_cast<BodyEntry&>(owner);
  const auto* compound = b.compound.get();
  if (!compound || o.getCollisionShape() != compound || b.solids.size() != 1 || compound->getNumChildShapes() != 1)
    return false;
  ColliderEntry& e = *b.solids[0];
  out = Part{&e, compound->getChildShape(0), 0, b.posedAt >= step || e.posedAt >= step};
  return true;
}

// The same, with no more than the collider and whether it was posed.
inline const ColliderEntry* OnlyCollider(const btCollisionObject& o, const Owner& owner, int64_t step, bool& posed) {
  if (owner.kind == Owner::kCollider) {
    const auto& e = static_cast<const ColliderEntry&>(owner);
    posed = e.posedAt >= step || (e.body && e.body->posedAt >= step);
    return &e;
  }
  const auto& b = static_cast<const BodyEntry&>(owner);
  const auto* compound = b.compound.get();
  if (b.solids.size() != 1 || !compound || o.getCollisionShape() != compound || compound->getNumChildShapes() != 1)
    return nullptr;
  const ColliderEntry& e = *b.solids[0];
  posed = b.posedAt >= step || e.posedAt >= step;
  return &e;
}

// Every collider a Bullet object stands for.
template <class Each>
void ForEachPart(const btCollisionObject& o, Owner& owner, int64_t step, Each&& each) {
  if (owner.kind == Owner::kCollider) {
    each(OwnPart(static_cast<ColliderEntry&>(owner), o, step));
    return;
  }
  auto& b = static_cast<BodyEntry&>(owner);
  const auto* compound = b.compound.get();
  if (!compound || o.getCollisionShape() != compound) return;
  const int n = std::min(compound->getNumChildShapes(), static_cast<int>(b.solids.size()));
  const bool bodyPosed = b.posedAt >= step;
  for (int i = 0; i < n; ++i) {
    ColliderEntry& e = *b.solids[size_t(i)];
    each(Part{&e, compound->getChildShape(i), i, bodyPosed || e.posedAt >= step});
  }
}

// Whether the colliders a Bullet object's contact points name depend on the
// points' child indices: only for a body of two or more solid colliders
// (see Resolve).
bool HasParts(const btCollisionObject& o) {
  const auto* owner = static_cast<const Owner*>(o.getUserPointer());
  return owner && owner->kind == Owner::kBody && static_cast<const BodyEntry*>(owner)->solids.size() > 1;
}

// Whether a sphere's test against a shape of this kind reads only the
// sphere's centre (see ShapeGap): a sphere, a box or a capsule.
inline bool ReadsSphereCentreOnly(int otherType) {
  return otherType == SPHERE_SHAPE_PROXYTYPE || otherType == BOX_SHAPE_PROXYTYPE ||
         otherType == CAPSULE_SHAPE_PROXYTYPE;
}

// The pose a part is tested at against `other`: an own object's pose as it
// stands, a child's worked out into `scratch`. A sphere child tested against
// a sphere, box or capsule needs no turned basis: its centre is worked out
// as the full product works it out (the same point transform) and the basis
// is left as the identity, which those tests never read.
const btTransform& TestPose(const btCollisionObject& o, const Part& p, const btCollisionShape& other,
                            btTransform& scratch) {
  if (p.child < 0) return o.getWorldTransform();
  const btTransform& world = o.getWorldTransform();
  const btTransform& local = static_cast<const btCompoundShape*>(o.getCollisionShape())->getChildTransform(p.child);
  if (p.shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE && ReadsSphereCentreOnly(other.getShapeType())) {
    scratch.getBasis().setIdentity();
    scratch.setOrigin(world(local.getOrigin()));
  } else {
    scratch = world * local;
  }
  return scratch;
}

}  // namespace

// ------------------------------------------------------------------ the pairs in contact

namespace {
size_t Slot(uint64_t key, size_t mask) { return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> 32) & mask; }
}  // namespace

PairRecord* PairSet::FindAfterHint(uint64_t key, uint32_t& hintA, uint32_t& hintB) {
  if (!ended_.empty()) Purge();
  auto at = [&](uint32_t hint) { return hint != 0 && hint <= recs_.size() && recs_[hint - 1].key == key; };
  if (at(hintA)) return &recs_[hintA - 1];
  if (at(hintB)) return &recs_[hintB - 1];
  PairRecord* r = Lookup(key);
  if (r) hintA = hintB = static_cast<uint32_t>(r - recs_.data()) + 1;
  return r;
}

PairRecord* PairSet::Lookup(uint64_t key) {
  if (order_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
    const uint32_t s = slots_[i];
    if (s == 0) return nullptr;
    if (recs_[s - 1].key == key) return &recs_[s - 1];
  }
}

void PairSet::Index(size_t n) {
  slots_.assign(n, 0);
  const size_t mask = n - 1;
  for (const uint32_t at : order_) {
    size_t i = Slot(recs_[at].key, mask);
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = at + 1;
  }
}

void PairSet::Insert(uint32_t at) {
  const size_t mask = slots_.size() - 1;
  size_t i = Slot(recs_[at].key, mask);
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = at + 1;
}

// Frees the place and takes it out of the slots; the slots after it that
// were pushed on by it move back (no markers of removed entries are left).
void PairSet::Drop(uint32_t at) {
  const size_t mask = slots_.size() - 1;
  size_t i = Slot(recs_[at].key, mask);
  while (slots_[i] != at + 1) i = (i + 1) & mask;
  for (size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const size_t home = Slot(recs_[slots_[j] - 1].key, mask);
    // The entry at j may fill the hole at i unless its home lies
    // (cyclically) after the hole and up to j.
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = 0;
  recs_[at].key = kFree;
  recs_[at].a = recs_[at].b = nullptr;
  free_.push_back(at);
}

size_t PairSet::size() {
  Purge();
  return order_.size();
}

void PairSet::Merge(const std::vector<PairRecord>& fresh) {
  if (fresh.empty()) return;
  Purge();
  const size_t n = order_.size();
  freshAt_.clear();
  for (const PairRecord& r : fresh) {
    uint32_t at;
    if (!free_.empty()) {
      at = free_.back();
      free_.pop_back();
      recs_[at] = r;
    } else {
      at = static_cast<uint32_t>(recs_.size());
      recs_.push_back(r);
    }
    freshAt_.push_back(at);
  }
  // Both lists are in key order: merged from the back, in place.
  order_.resize(n + fresh.size());
  size_t i = n, j = freshAt_.size(), w = order_.size();
  while (j > 0) {
    if (i > 0 && recs_[order_[i - 1]].key > recs_[freshAt_[j - 1]].key)
      order_[--w] = order_[--i];
    else
      order_[--w] = freshAt_[--j];
  }
  // The slots stay at most half full.
  if (slots_.size() < 16 || order_.size() * 2 > slots_.size()) {
    size_t slots = std::max<size_t>(slots_.size(), 16);
    while (slots < order_.size() * 2) slots *= 2;
    Index(slots);
  } else {
    for (const uint32_t at : freshAt_) Insert(at);
  }
  ++version_;
}

void PairSet::Purge() {
  if (ended_.empty()) return;
  std::sort(ended_.begin(), ended_.end());
  auto gone = [&](uint32_t serial) { return std::binary_search(ended_.begin(), ended_.end(), serial); };
  size_t out = 0;
  for (size_t i = 0; i < order_.size(); ++i) {
    const uint32_t at = order_[i];
    const uint64_t key = recs_[at].key;
    if (gone(static_cast<uint32_t>(key >> 32)) || gone(static_cast<uint32_t>(key))) {
      Drop(at);
      continue;
    }
    order_[out++] = at;
  }
  if (out != order_.size()) {
    order_.resize(out);
    ++version_;
  }
  ended_.clear();
}

// ------------------------------------------------------------------ the step's round

void PhysicsWorld::Impl::Dispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* cache,
                                                               const btDispatcherInfo& info, btDispatcher* d) {
  if (cache != &impl->pairCache || info.m_deterministicOverlappingPairs || getNearCallback() != &Impl::NearCallback) {
    btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, d);
    return;
  }
  btBroadphasePairArray& all = impl->pairCache.getOverlappingPairArray();
  const int n = all.size();
  // Bullet walks its pair array in place: a pair's slot there keeps the
  // place of its record in the pair set from step to step.
  if (impl->slotHints.size() < static_cast<size_t>(n)) impl->slotHints.resize(static_cast<size_t>(n));
  // What NearCallback does, with the most common answers (two resting
  // solids, a trigger pair neither of whose colliders moved) given here
  // without a call.
  for (int i = 0; i < n; ++i) {
    btBroadphasePair& pair = all[i];
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!IsTriggerObject(*o0) && !IsTriggerObject(*o1)) {
      if (!o0->isActive() && !o1->isActive()) continue;
      btCollisionDispatcher::defaultNearCallback(pair, *this, info);
      continue;
    }
    impl->NearTrigger(pair, o0, o1, *this, impl->slotHints[static_cast<size_t>(i)]);
  }
}

void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!IsTriggerObject(*o0) && !IsTriggerObject(*o1)) {
    // Two sleeping (or static) objects: the first thing Bullet's
    // needsCollision says no to, answered here without the calls.
    if (!o0->isActive() && !o1->isActive()) return;
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
    return;
  }
  Impl& impl = *static_cast<Dispatcher&>(d).impl;
  // The pair's slot in Bullet's pair array, if it lies there.
  const btBroadphasePairArray& all = impl.pairCache.getOverlappingPairArray();
  const auto n = static_cast<size_t>(all.size());
  const auto slot = n ? static_cast<size_t>(&pair - &all[0]) : n;
  uint32_t none = 0;
  if (slot < n && impl.slotHints.size() < n) impl.slotHints.resize(n);
  impl.NearTrigger(pair, o0, o1, d, slot < n ? impl.slotHints[slot] : none);
}

[[gnu::always_inline]] inline void PhysicsWorld::Impl::NearTrigger(btBroadphasePair& pair, const btCollisionObject* o0,
                                                                   const btCollisionObject* o1,
                                                                   btCollisionDispatcher& d, uint32_t& hint) {
  if (pair.m_algorithm) [[unlikely]] {  // made before one side became a trigger
    pair.m_algorithm->~btCollisionAlgorithm();
    d.freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
  }
  auto* w0 = static_cast<Owner*>(o0->getUserPointer());
  auto* w1 = static_cast<Owner*>(o1->getUserPointer());
  if (!w0 || !w1 || Settled(*o0, *w0, *o1, *w1, hint)) return;
  TouchMoved(pair, o0, *w0, o1, *w1, d, hint);
}

void PhysicsWorld::Impl::TouchMoved(btBroadphasePair& pair, const btCollisionObject* o0, Owner& w0,
                                    const btCollisionObject* o1, Owner& w1, btCollisionDispatcher& d, uint32_t& hint) {
  if (IsRound(*o0->getCollisionShape()) && IsRound(*o1->getCollisionShape()))
    TouchTriggerPair(pair, o0, o1, d, hint);
  else
    TouchParts(o0, w0, o1, w1, d, hint);
}

[[gnu::always_inline]] inline bool PhysicsWorld::Impl::Settled(const btCollisionObject& o0, Owner& w0,
                                                               const btCollisionObject& o1, Owner& w1,
                                                               uint32_t& slotHint) {
  // Most trigger pairs are one collider against one, neither moved since
  // the last step tested them, and the answer stands: settled here, before
  // any other work.
  bool posed0 = false, posed1 = false;
  const ColliderEntry* a = OnlyCollider(o0, w0, steps, posed0);
  const ColliderEntry* b = a && !posed0 ? OnlyCollider(o1, w1, steps, posed1) : nullptr;
  if (!b || posed1) return false;
  if (a != b && (a->trigger || b->trigger) && ((layerMatrix[a->layer] >> b->layer) & 1u))
    if (PairRecord* known = pairs.Find(PairKey(a->serial, b->serial), slotHint, slotHint)) known->seen = steps;
  return true;
}

void PhysicsWorld::Impl::TouchTriggers(const btCollisionObject* o0, const btCollisionObject* o1,
                                       btCollisionDispatcher& d, uint32_t& slotHint) {
  auto* w0 = static_cast<Owner*>(o0->getUserPointer());
  auto* w1 = static_cast<Owner*>(o1->getUserPointer());
  if (!w0 || !w1) return;
  TouchParts(o0, *w0, o1, *w1, d, slotHint);
}

void PhysicsWorld::Impl::TouchParts(const btCollisionObject* o0, Owner& w0, const btCollisionObject* o1, Owner& w1,
                                    btCollisionDispatcher& d, uint32_t& slotHint) {
  // Bullet leaves pairs of two resting objects alone; so does the world.
  // It is asked once, and only for a pair in which something moved.
  int tested = -1;
  Part p0, p1;
  const bool single = OnlyPart(*o0, w0, steps, p0) && OnlyPart(*o1, w1, steps, p1);
  auto touch = [&](const Part& pa, const Part& pb) {
    ColliderEntry& a = *pa.e;
    ColliderEntry& b = *pb.e;
    if (&a == &b || (!a.trigger && !b.trigger)) return;
    if (!((layerMatrix[a.layer] >> b.layer) & 1u)) return;
    PairRecord* known = pairs.Find(PairKey(a.serial, b.serial), single ? slotHint : a.pairHint, b.pairHint);
    // Neither moved since the last step tested them: the answer stands.
    if (!pa.posed && !pb.posed) {
      if (known) known->seen = steps;
      return;
    }
    if (tested < 0) tested = Tested(o0, o1, d) ? 1 : 0;
    if (!tested) {
      if (known) known->seen = steps;
      return;
    }
    // A touching pair stays while it is within Bullet's contact breaking
    // threshold of the two objects, as a contact point would; a new pair
    // must come within kEnterDistance.
    const float limit = known ? std::min(BreakingThreshold(*o0), BreakingThreshold(*o1)) : kEnterDistance;
    btTransform scratch0, scratch1;
    if (!ShapesWithin(*pa.shape, TestPose(*o0, pa, *pb.shape, scratch0), *pb.shape,
                      TestPose(*o1, pb, *pa.shape, scratch1), limit))
      return;
    if (known)
      known->seen = steps;
    else
      Touch(a, b, true, nullptr);
  };
  if (single) {
    touch(p0, p1);
    return;
  }
  ForEachPart(*o0, w0, steps,
              [&](const Part& pa) { ForEachPart(*o1, w1, steps, [&](const Part& pb) { touch(pa, pb); }); });
}

float PhysicsWorld::Impl::BreakingThreshold(const btCollisionObject& o) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (auto* owner = static_cast<Owner*>(o.getUserPointer())) {
    if (owner->kind == Owner::kCollider) {
      const auto* e = static_cast<const ColliderEntry*>(owner);
      if (e->shape && shape == e->shape->bt.get()) return e->shape->breaking;
    } else if (auto* b = static_cast<BodyEntry*>(owner); b->compound && shape == b->compound.get()) {
      if (b->breaking < 0)
        b->breaking = static_cast<float>(shape->getContactBreakingThreshold(gContactBreakingThreshold));
      return b->breaking;
    }
  }
  return static_cast<float>(shape->getContactBreakingThreshold(gContactBreakingThreshold));
}

void PhysicsWorld::Impl::Touch(ColliderEntry& a, ColliderEntry& b, bool trigger, const ContactData* contact) {
  Candidate c{PairKey(a.serial, b.serial), &a, &b, trigger, {}};
  if (contact) c.contact = *contact;
  if (a.serial > b.serial) {
    std::swap(c.a, c.b);
    if (contact) c.contact = {contact->onB, contact->onA, -contact->normalOnB, contact->distance};
  }
  candidates.push_back(c);
}

// The step's contact round. Bullet's dispatch marked the trigger pairs still
// touching and listed new overlaps; here the solid pairs' contact points are
// read, new pairs join the set and pairs not seen leave it. Then the events
// go out: every enter of the step, then every stay, then every exit, each
// list in the order of the pairs' keys (their colliders' serials, the lower
// first), so the game never depends on the order Bullet keeps its pairs in.
void PhysicsWorld::Impl::DeliverContacts() {
  const int64_t step = steps - 1;  // the step Bullet's dispatch ran in
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // When neither side is a body of several solid colliders, every point
    // names the same two colliders: the first point answers for the rest,
    // unless the pair is new (then each point is a contact of it).
    const bool onePair = !HasParts(*o0) && !HasParts(*o1);
    // The pair the point before was found touching: the points of a
    // manifold mostly belong to one.
    const ColliderEntry *seenA = nullptr, *seenB = nullptr;
    for (int p = 0; p < np; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderEntry* a = Resolve(o0, pt.m_index0);
      ColliderEntry* b = Resolve(o1, pt.m_index1);
      if (!a || !b || a == b || (a == seenA && b == seenB)) {
        if (onePair) break;
        continue;
      }
      const bool trigger = a->trigger || b->trigger;
      if (!LayerBitsMeet(1u << a->layer, 1u << b->layer) || (!trigger && !IsDynamic(*a) && !IsDynamic(*b))) {
        if (onePair) break;
        continue;
      }
      if (PairRecord* known = pairs.Find(PairKey(a->serial, b->serial))) {
        known->seen = step;
        if (onePair) break;
        seenA = a;
        seenB = b;
        continue;
      }
      const ContactData contact{pt.getPositionWorldOnA(), pt.getPositionWorldOnB(), pt.m_normalWorldOnB,
                                static_cast<float>(pt.getDistance())};
      Touch(*a, *b, trigger, &contact);
    }
  }

  if (rounds.size() <= static_cast<size_t>(delivering)) rounds.resize(static_cast<size_t>(delivering) + 1);
  Round& rd = rounds[static_cast<size_t>(delivering)];
  ++delivering;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{delivering};

  // New pairs, each from its first point close enough to count (a trigger
  // overlap always is); a collision keeps that point and the ones after it.
  rd.enters.clear();
  rd.enterContacts.clear();
  rd.fresh.clear();
  if (!candidates.empty()) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.key < y.key; });
    // A joint's break handler may have sent a collider away since the dispatch.
    const bool checkLive = departures != departuresAtDispatch;
    for (size_t i = 0; i < candidates.size();) {
      size_t end = i;
      while (end < candidates.size() && candidates[end].key == candidates[i].key) ++end;
      size_t first = i;
      while (first < end && !candidates[first].trigger && candidates[first].contact.distance > kEnterDistance) ++first;
      const Candidate& c = candidates[i];
      const bool live =
          !checkLive || (Live(static_cast<uint32_t>(c.key >> 32)) == c.a && Live(static_cast<uint32_t>(c.key)) == c.b);
      if (first < end && live) {
        Enter en{c.key, static_cast<uint32_t>(rd.enterContacts.size()), 0};
        if (!c.trigger)
          for (size_t k = first; k < end; ++k) rd.enterContacts.push_back(candidates[k].contact);
        en.contactCount = static_cast<uint32_t>(rd.enterContacts.size()) - en.firstContact;
        rd.enters.push_back(en);
        rd.fresh.push_back({c.key, c.a, c.b, step, c.trigger});
      }
      i = end;
    }
    candidates.clear();
  }
  pairs.Merge(rd.fresh);
  rd.exits.clear();
  const uint64_t heardAt = HeardStamp();
  auto heard = [&](const PairRecord& r) {
    return ((HeardBits(*r.a, heardAt) | HeardBits(*r.b, heardAt)) & kHookTriggerStay) != 0;
  };
  pairs.Sweep(step, [&](const PairRecord& r) { rd.exits.push_back({r.key, r.trigger}); });
  // Whether anyone hears a stay changes only with the pairs or the
  // listeners: worked out again only then.
  const bool recount = stayHeardAt != heardAt || stayHeardPairs != pairs.version();
  const bool kept = rd.staysKept && rd.fresh.empty() && rd.staysPairs == pairs.version() && rd.staysHeardAt == heardAt;
  if (!kept) {
    rd.stays.clear();
    rd.heardStays.clear();
    rd.staysKept = false;
  }
  rd.staysHeardAt = heardAt;
  // Lists the stays (every touching trigger pair but the new ones), and
  // finds on the way whether anyone hears a stay of any pair.
  auto list = [&] {
    rd.staysKept = rd.fresh.empty();
    rd.staysPairs = pairs.version();
    bool any = false;
    size_t freshAt = 0;
    pairs.ForEach([&](const PairRecord& r) {
      while (freshAt < rd.fresh.size() && rd.fresh[freshAt].key < r.key) ++freshAt;
      if (freshAt < rd.fresh.size() && rd.fresh[freshAt].key == r.key) {
        ++freshAt;
        if (r.trigger && !any) any = heard(r);
        return;
      }
      if (!r.trigger) return;
      const bool h = heard(r);
      if (h) {
        any = true;
        rd.heardStays.push_back(static_cast<uint32_t>(rd.stays.size()));
      }
      rd.stays.push_back({r.key, h});
    });
    return any;
  };
  // The stays are listed only if someone hears one, or an enter handler
  // may bring in a listener: else no handler runs before the stays would,
  // and none of them would be told.
  if (!kept && !rd.enters.empty()) {
    const bool any = list();
    if (recount) {
      stayHeard = any;
      stayHeardAt = heardAt;
      stayHeardPairs = pairs.version();
    }
  } else {
    if (recount) {
      stayHeard = false;
      pairs.ForEach([&](const PairRecord& r) {
        if (r.trigger && !stayHeard) stayHeard = heard(r);
      });
      stayHeardAt = heardAt;
      stayHeardPairs = pairs.version();
    }
    if (!kept && stayHeard) list();
  }

  // Every enter of the step goes out before any exit, so that handing over
  // between two touching volumes never reads as having left both. A pair
  // that an earlier handler ended hears nothing more.
  for (size_t i = 0; i < rd.enters.size(); ++i) {
    const Enter en = rd.enters[i];
    PairRecord* r = pairs.Find(en.key);
    if (!r) continue;
    if (r->trigger)
      SendTrigger(*r->a, *r->b, kHookTriggerEnter, &Component::OnTriggerEnter, "OnTriggerEnter");
    else
      SendCollision(*r->a, *r->b, rd.enterContacts.data() + en.firstContact, en.contactCount);
  }
  // A stay nobody heard when the round began is passed over unless a
  // handler brought in a listener (then every stay from there on is told).
  for (size_t i = 0, h = 0;; ++i) {
    if (HeardStamp() == rd.staysHeardAt) {
      while (h < rd.heardStays.size() && rd.heardStays[h] < i) ++h;
      if (h == rd.heardStays.size()) break;
      i = rd.heardStays[h];
    } else if (i >= rd.stays.size()) {
      break;
    }
    if (PairRecord* r = pairs.Find(rd.stays[i].key))
      SendTrigger(*r->a, *r->b, kHookTriggerStay, &Component::OnTriggerStay, "OnTriggerStay");
  }
  for (size_t i = 0; i < rd.exits.size(); ++i) {
    const Exit ex = rd.exits[i];
    if (!ex.trigger || pairs.Find(ex.key)) continue;
    ColliderEntry* a = Live(static_cast<uint32_t>(ex.key >> 32));
    ColliderEntry* b = Live(static_cast<uint32_t>(ex.key));
    if (a && b) SendTrigger(*a, *b, kHookTriggerExit, &Component::OnTriggerExit, "OnTriggerExit");
  }
}

ColliderEntry* PhysicsWorld::Impl::Live(uint32_t serial) const {
  auto it = bySerial.find(serial);
  return it == bySerial.end() ? nullptr : it->second;
}

unsigned PhysicsWorld::Impl::Recount(ColliderEntry& e, uint64_t now) const {
  unsigned bits = 0;
  const GameObject& obj = e.collider->gameObject();
  for (const auto& comp : obj.components()) bits |= comp->hookMask();
  if (e.body && &e.body->rb->gameObject() != &obj)
    for (const auto& comp : e.body->rb->gameObject().components()) bits |= comp->hookMask();
  e.heard = bits;
  e.heardAt = now;
  return bits;
}

// Everything on the collider's object that has the hook hears it, and on
// the body's object too when the body sits higher up. The listeners are
// taken first, so handlers that add or remove components do not upset the
// round; each depth of nested events has its own list.
template <class Hook>
void PhysicsWorld::Impl::Tell(const Ref<Collider>& self, const Ref<Collider>& other, unsigned bit, Hook&& hook,
                              const char* name) {
  Collider* s = self.get();
  if (!s) return;
  if (listeners.size() <= static_cast<size_t>(telling)) listeners.resize(static_cast<size_t>(telling) + 1);
  std::vector<Ref<Component>>& out = listeners[static_cast<size_t>(telling)];
  out.clear();
  const GameObject& obj = s->gameObject();
  for (const auto& comp : obj.components())
    if (comp->hookMask() & bit) out.emplace_back(comp.get());
  const ColliderEntry* e = s->entry_;
  Rigidbody* rb = e ? (e->body ? e->body->rb : nullptr) : s->attachedRigidbody();
  if (rb && &rb->gameObject() != &obj)
    for (const auto& comp : rb->gameObject().components())
      if (comp->hookMask() & bit) out.emplace_back(comp.get());
  if (out.empty()) return;
  ++telling;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{telling};
  for (size_t i = 0; i < out.size(); ++i) {
    Component* c = out[i].get();
    Collider* o = other.get();
    if (!o) return;
    if (!c || !c->isActiveAndEnabled()) continue;
    Scene::Guard(*c, name, [&] { hook(*c, *o); });
  }
}

void PhysicsWorld::Impl::SendTrigger(ColliderEntry& a, ColliderEntry& b, unsigned bit,
                                     void (Component::*hook)(Collider&), const char* name) {
  if (!Hears(a, bit) && !Hears(b, bit)) return;
  // Handlers may send either collider out of the world: from here on only
  // the components are followed.
  const Ref<Collider> ra(a.collider), rb(b.collider);
  auto call = [hook](Component& c, Collider& other) { (c.*hook)(other); };
  Tell(ra, rb, bit, call, name);
  Tell(rb, ra, bit, call, name);
}

void PhysicsWorld::Impl::SendCollision(ColliderEntry& a, ColliderEntry& b, const ContactData* contacts,
                                       uint32_t count) {
  if (!Hears(a, kHookCollisionEnter) && !Hears(b, kHookCollisionEnter)) return;
  const Ref<Collider> ra(a.collider), rb(b.collider);
  auto make = [&](bool forA) {
    Collision col;
    const ColliderEntry& self = forA ? a : b;
    const ColliderEntry& other = forA ? b : a;
    col.collider = other.collider;
    col.rigidbody = other.body ? other.body->rb : nullptr;
    for (uint32_t k = 0; k < count; ++k) {
      const ContactData& cd = contacts[k];
      ContactPoint p;
      p.point = FromBt((cd.onA + cd.onB) * 0.5f);
      p.normal = FromBt(forA ? cd.normalOnB : -cd.normalOnB);
      p.separation = cd.distance;
      p.thisCollider = self.collider;
      p.otherCollider = other.collider;
      col.contacts.push_back(p);
    }
    const btVector3 at = count == 0 ? btVector3(0, 0, 0) : (contacts[0].onA + contacts[0].onB) * 0.5f;
    col.relativeVelocity = VelocityAt(other, at) - VelocityAt(self, at);
    return col;
  };
  Collision forA = make(true), forB = make(false);
  Tell(
      ra, rb, kHookCollisionEnter, [&](Component& c, Collider&) { c.OnCollisionEnter(forA); }, "OnCollisionEnter");
  Tell(
      rb, ra, kHookCollisionEnter, [&](Component& c, Collider&) { c.OnCollisionEnter(forB); }, "OnCollisionEnter");
}

}  // namespace sd
