// Which colliders Bullet pairs, and which layers meet.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsOverlap.h"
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

ColliderEntry* physics_detail::Resolve(const btCollisionObject* o, int childIndex) {
  auto* owner = o ? static_cast<Owner*>(o->getUserPointer()) : nullptr;
  if (!owner) return nullptr;
  if (owner->kind == Owner::kCollider) return static_cast<ColliderEntry*>(owner);
  auto* b = static_cast<BodyEntry*>(owner);
  if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
  return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

void PhysicsWorld::Impl::ChoosePairSearch() {
  // After each pass the broadphase holds a running mean of the objects that
  // left their bounds per step (m_updates_done). One object's search walks
  // both trees from the top; the one pass walks the moving tree once, which
  // pays as soon as a fair share of it moves. Either finds the same pairs,
  // and events do not depend on the order Bullet finds them in.
  const auto moving = static_cast<unsigned>(broadphase.m_sets[0].m_leaves);
  broadphase.m_deferedcollide = moving > 0 && broadphase.m_updates_done * kOnePassShare > moving;
}

void PhysicsWorld::Impl::Broadphase::calculateOverlappingPairs(btDispatcher* d) {
  const bool onePass = m_deferedcollide;
  if (!changed) m_deferedcollide = false;  // nothing to search: clean-up and upkeep only
  Collide(d);
  m_deferedcollide = onePass;
  changed = false;
}

namespace {

// A pair found apart is measured only when the two moved together since
// the last test (by less than this): only then are the next tests likely
// to be spared.
constexpr float kTogether = 0.01f;
// A pair touching, or found moving apart, is looked at again this many steps on.
constexpr uint8_t kWait = 8;

// How far a round shape reaches from its object's origin.
float Reach(const btCollisionShape& s) {
  if (s.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return static_cast<float>(static_cast<const btSphereShape&>(s).getRadius());
  if (s.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    const auto& c = static_cast<const btCapsuleShape&>(s);
    return static_cast<float>(c.getHalfHeight() + c.getRadius());
  }
  return 0;
}

// No point of the second shape (reaching `reach` from its origin) moved
// further than this in the first one's frame between the two relative poses:
// the translation, plus how far the turn carries a point at `reach`
// (the turn's matrix norm is at most the Frobenius norm of the difference).
float Drift(const btTransform& was, const btTransform& now, float reach) {
  const btMatrix3x3 &r0 = was.getBasis(), &r1 = now.getBasis();
  btScalar turn = 0;
  for (int i = 0; i < 3; ++i) turn += (r1[i] - r0[i]).length2();
  return static_cast<float>((now.getOrigin() - was.getOrigin()).length() + std::sqrt(turn) * reach);
}

// Whether two bases are the same, number for number.
bool SameBasis(const btMatrix3x3& a, const btMatrix3x3& b) {
#if defined(__SSE2__)
  // A row at a time, its three numbers in one compare (the fourth lane is
  // padding); an unordered lane (a NaN) compares unequal, as `!=` has it.
  for (int i = 0; i < 3; ++i) {
    const __m128 eq = _mm_cmpeq_ps(_mm_loadu_ps(&a[i].x()), _mm_loadu_ps(&b[i].x()));
    if ((_mm_movemask_ps(eq) & 7) != 7) return false;
  }
  return true;
#else
  for (int i = 0; i < 3; ++i)
    if (a[i].x() != b[i].x() || a[i].y() != b[i].y() || a[i].z() != b[i].z()) return false;
  return true;
#endif
}

}  // namespace

// ------------------------------------------------------------------ the pair cache

void physics_detail::PairCache::Grow() {
  const size_t n = places.empty() ? 64 : places.size() * 2;
  places.assign(n, Place{});
  shift = 64 - static_cast<unsigned>(std::countr_zero(n));
  for (int i = 0; i < pairs.size(); ++i) Insert(KeyOf(pairs[i].m_pProxy0, pairs[i].m_pProxy1), uint32_t(i));
}

void physics_detail::PairCache::Insert(uint64_t key, uint32_t at) {
  const size_t mask = places.size() - 1;
  size_t i = Home(key);
  while (places[i].key != 0) i = (i + 1) & mask;
  places[i] = Place{key, at};
}

void physics_detail::PairCache::Erase(Place& place) {
  // Linear probing without tombstones: the places after the hole that
  // would no longer be found across it move back into it.
  const size_t mask = places.size() - 1;
  size_t hole = static_cast<size_t>(&place - places.data());
  for (size_t i = (hole + 1) & mask; places[i].key != 0; i = (i + 1) & mask) {
    const size_t home = Home(places[i].key);
    // Whether `home` lies cyclically in (hole, i]: then it stays.
    const bool stays = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
    if (stays) continue;
    places[hole] = places[i];
    hole = i;
  }
  places[hole] = Place{};
}

btBroadphasePair* physics_detail::PairCache::findPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  if (p0->m_uniqueId > p1->m_uniqueId) std::swap(p0, p1);
  Place* place = Lookup(KeyOf(p0, p1));
  return place ? &pairs[int(place->at)] : nullptr;
}

btBroadphasePair* physics_detail::PairCache::addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
  btBroadphaseProxy *lo = p0, *hi = p1;
  if (lo->m_uniqueId > hi->m_uniqueId) std::swap(lo, hi);
  const uint64_t key = KeyOf(lo, hi);
  if (Place* place = Lookup(key)) return &pairs[int(place->at)];
  if (!needsBroadphaseCollision(p0, p1)) return nullptr;
  const auto at = static_cast<uint32_t>(pairs.size());
  void* mem = &pairs.expandNonInitializing();
  if (ghost) ghost->addOverlappingPair(lo, hi);
  auto* pair = new (mem) btBroadphasePair(*lo, *hi);
  pair->m_algorithm = nullptr;
  pair->m_internalTmpValue = 0;
  if ((size_t(at) + 1) * 2 > places.size())
    Grow();  // places the new pair too
  else
    Insert(key, at);
  return pair;
}

void* physics_detail::PairCache::removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) {
  if (p0->m_uniqueId > p1->m_uniqueId) std::swap(p0, p1);
  Place* place = Lookup(KeyOf(p0, p1));
  if (!place) return nullptr;
  const int at = int(place->at);
  cleanOverlappingPair(pairs[at], d);
  void* user = pairs[at].m_internalInfo1;
  Erase(*place);
  if (ghost) ghost->removeOverlappingPair(p0, p1, d);
  const int last = pairs.size() - 1;
  if (at != last) {
    pairs[at] = pairs[last];
    Lookup(KeyOf(pairs[at].m_pProxy0, pairs[at].m_pProxy1))->at = uint32_t(at);
  }
  pairs.pop_back();
  return user;
}

void physics_detail::PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) {
  for (int i = 0; i < pairs.size();) {
    btBroadphasePair& pair = pairs[i];
    if (pair.m_pProxy0 == proxy || pair.m_pProxy1 == proxy)
      removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, d);  // the last pair moves here
    else
      ++i;
  }
}

void physics_detail::PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) {
  for (int i = 0; i < pairs.size(); ++i)
    if (pairs[i].m_pProxy0 == proxy || pairs[i].m_pProxy1 == proxy) cleanOverlappingPair(pairs[i], d);
}

void physics_detail::PairCache::processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* d) {
  for (int i = 0; i < pairs.size();) {
    btBroadphasePair& pair = pairs[i];
    if (callback->processOverlap(pair))
      removeOverlappingPair(pair.m_pProxy0, pair.m_pProxy1, d);
    else
      ++i;
  }
}

void physics_detail::PairCache::sortOverlappingPairs(btDispatcher* d) {
  // All out and back in sorted, as Bullet's cache does (the lookup follows
  // the pairs' new slots).
  btBroadphasePairArray held;
  for (int i = 0; i < pairs.size(); ++i) held.push_back(pairs[i]);
  for (int i = 0; i < held.size(); ++i) removeOverlappingPair(held[i].m_pProxy0, held[i].m_pProxy1, d);
  held.quickSort(btBroadphasePairSortPredicate());
  for (int i = 0; i < held.size(); ++i) addOverlappingPair(held[i].m_pProxy0, held[i].m_pProxy1);
}

void physics_detail::PairCache::cleanOverlappingPair(btBroadphasePair& pair, btDispatcher* d) {
  if (const auto slot = reinterpret_cast<uintptr_t>(pair.m_internalInfo1)) {
    freeAparts.push_back(static_cast<uint32_t>(slot - 1));
    pair.m_internalInfo1 = nullptr;
  }
  if (pair.m_algorithm && d) {
    pair.m_algorithm->~btCollisionAlgorithm();
    d->freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
  }
}

physics_detail::PairCache::Apart& physics_detail::PairCache::NoteApart(btBroadphasePair& pair) {
  if (Apart* held = ApartOf(pair)) return *held;
  uint32_t slot;
  if (!freeAparts.empty()) {
    slot = freeAparts.back();
    freeAparts.pop_back();
    aparts[slot] = Apart{};
  } else {
    slot = static_cast<uint32_t>(aparts.size());
    aparts.emplace_back();
  }
  pair.m_internalInfo1 = reinterpret_cast<void*>(uintptr_t(slot) + 1);
  return aparts[slot];
}

void PhysicsWorld::Impl::TouchTriggerPair(btBroadphasePair& pair, const btCollisionObject* o0,
                                          const btCollisionObject* o1, btCollisionDispatcher& d, uint32_t& slotHint) {
  // The answer most pairs of a crowd get, first and on its own (a call that
  // keeps little at hand is cheap to enter): two turned exactly alike, found
  // apart, and drifted by less than the room since. The full look below
  // answers the same for them; it is only spared.
  if (const PairCache::Apart* apart = pairCache.ApartOf(pair);
      apart && apart->room > 0 && apart->alike && !apart->touching) {
    const btTransform &t0 = o0->getWorldTransform(), &t1 = o1->getWorldTransform();
    if (SameBasis(t0.getBasis(), t1.getBasis())) {
      const btScalar half = apart->room / 2;
      const btVector3 step = (t1.getOrigin() - t0.getOrigin()) * t0.getBasis() - apart->relOrigin;
      if (step.length2() < half * half) return;
    }
  }
  TouchTriggerPairLooked(pair, o0, o1, d, slotHint);
}

void PhysicsWorld::Impl::TouchTriggerPairLooked(btBroadphasePair& pair, const btCollisionObject* o0,
                                                const btCollisionObject* o1, btCollisionDispatcher& d,
                                                uint32_t& slotHint) {
  const btCollisionShape &s0 = *o0->getCollisionShape(), &s1 = *o1->getCollisionShape();
  // A note lives no longer than the pair, and the pair no longer than its
  // two objects (a collider that takes a new serial, shape or layer is
  // placed anew), so a note that says apart needs no other look: were the
  // pair touching now, it would have been tested since.
  PairCache::Apart* apart = pairCache.ApartOf(pair);
  // The second one's pose in the first one's frame, worked out once.
  btTransform rel;
  bool relKnown = false;
  auto relative = [&]() -> const btTransform& {
    if (!relKnown) rel = o0->getWorldTransform().inverseTimes(o1->getWorldTransform());
    relKnown = true;
    return rel;
  };
  if (apart && apart->room > 0) {
    // Each of the two parts of the drift is held under half the room,
    // which needs no square roots.
    const btScalar half = apart->room / 2;
    const btTransform &t0 = o0->getWorldTransform(), &t1 = o1->getWorldTransform();
    bool within;
    if (apart->alike && SameBasis(t0.getBasis(), t1.getBasis())) {
      // Turned exactly alike now as then: there is no turn between them,
      // and the offset is worked out as the relative pose has it.
      const btVector3 step = (t1.getOrigin() - t0.getOrigin()) * t0.getBasis() - apart->relOrigin;
      within = step.length2() < half * half;
    } else {
      relative();
      const btVector3 step = rel.getOrigin() - apart->relOrigin;
      btScalar turn = 0;
      for (int i = 0; i < 3; ++i) turn += (rel.getBasis()[i] - apart->relBasis[i]).length2();
      within = step.length2() < half * half && turn * apart->reach * apart->reach < half * half;
    }
    if (within) {
      if (!apart->touching) return;
      // Still touching, as the last test found them: the pair is seen again,
      // unless it was ended since (then it is looked at afresh).
      if (PairRecord* r = pairs.Find(PairKey(apart->a, apart->b), slotHint, slotHint)) {
        r->seen = steps;
        return;
      }
      apart->room = -1;
      apart->touching = false;
    }
  }
  if (apart && apart->wait > 0) {
    // Touching, or moving apart of late: looked at again after a while,
    // from where they stand on the last step of the wait.
    if (--apart->wait == 0) apart->SetRel(relative());
    TouchTriggers(o0, o1, d, slotHint);
    return;
  }
  auto* w0 = static_cast<Owner*>(o0->getUserPointer());
  auto* w1 = static_cast<Owner*>(o1->getUserPointer());
  const float reach = Reach(s1);
  if (!w0 || !w1 || w0->kind != Owner::kCollider || w1->kind != Owner::kCollider || !Tested(o0, o1, d)) {
    TouchTriggers(o0, o1, d, slotHint);
    return;
  }
  const auto& a = *static_cast<const ColliderEntry*>(w0);
  const auto& b = *static_cast<const ColliderEntry*>(w1);
  // Only two that both moved in this step can have moved as one (two that
  // stand where the last step tested them are not tested again anyway).
  auto posed = [&](const ColliderEntry& e) { return e.posedAt >= steps || (e.body && e.body->posedAt >= steps); };
  if (!posed(a) || !posed(b)) {
    TouchTriggers(o0, o1, d, slotHint);
    return;
  }
  relative();
  const bool known = pairs.Find(PairKey(a.serial, b.serial)) != nullptr;
  const size_t before = candidates.size();
  TouchTriggers(o0, o1, d, slotHint);
  PairCache::Apart& note = apart ? *apart : pairCache.NoteApart(pair);
  const bool same = note.a == a.serial && note.b == b.serial;
  const bool together = same && Drift(note.rel(), rel, reach) < kTogether;
  note.SetRel(rel);
  note.alike = SameBasis(o0->getWorldTransform().getBasis(), o1->getWorldTransform().getBasis());
  note.reach = reach;
  note.a = a.serial;
  note.b = b.serial;
  note.room = -1;
  note.touching = false;
  // A margin for rounding at the size of the world's coordinates (which the
  // pair may travel far across: it is taken from the larger of now and 1 km).
  auto margin = [&] {
    const btVector3 p0 = o0->getWorldTransform().getOrigin().absolute(),
                    p1 = o1->getWorldTransform().getOrigin().absolute();
    const float far = static_cast<float>(std::max({btScalar(1000), p0[p0.maxAxis()], p1[p1.maxAxis()]}));
    return 2 * kEnterDistance + 4e-5f * far;
  };
  if (known || candidates.size() != before) {  // touching
    note.wait = kWait;
    // Touching before and still, and moved as one: the pair stays touching
    // while the two drift by less than how far inside the limit they are.
    const PairRecord* r = known ? pairs.Find(PairKey(a.serial, b.serial)) : nullptr;
    if (!together || !r || r->seen != steps) return;
    const float depthGap = ShapeGap(s0, o0->getWorldTransform(), s1, o1->getWorldTransform());
    const float limit = std::min(BreakingThreshold(*o0), BreakingThreshold(*o1));
    note.room = limit - depthGap - margin();
    if (note.room > 0) {
      note.touching = true;
      note.wait = 0;
    }
    return;
  }
  if (!together) {
    note.wait = same ? kWait : 0;
    return;
  }
  // The room the two may drift by and still be apart.
  note.room = ShapeGap(s0, o0->getWorldTransform(), s1, o1->getWorldTransform()) - margin();
}

// ------------------------------------------------------------------ the broadphase

namespace {

// A stage's list of proxies, as Bullet links them (new ones first).
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list) list->links[0] = item;
  list = item;
}

void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0])
    item->links[0]->links[1] = item->links[1];
  else
    list = item->links[1];
  if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

#if defined(__SSE2__)
__m128 Load(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }
#endif

// Whether two bounds meet, as Bullet's Intersect has it (without a branch
// per side: a lane's compare is the same compare).
inline bool Meet(const btDbvtVolume& a, const btDbvtVolume& b) {
#if defined(__SSE2__)
  const __m128 m =
      _mm_and_ps(_mm_cmple_ps(Load(a.Mins()), Load(b.Maxs())), _mm_cmple_ps(Load(b.Mins()), Load(a.Maxs())));
  return (_mm_movemask_ps(m) & 7) == 7;
#else
  return Intersect(a, b);
#endif
}

// r = the bounds of a and b, as Bullet's Merge has it (the lesser of each
// min, taking b's on a tie, the greater of each max, likewise; r's unused
// fourth lanes stay as they were); whether r changed (as NotEqual has it).
inline bool MergeInto(const btDbvtVolume& a, const btDbvtVolume& b, btDbvtVolume& r) {
#if defined(__SSE2__)
  const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 mi = Load(r.Mins()), mx = Load(r.Maxs());
  const __m128 nmi = _mm_or_ps(_mm_and_ps(_mm_min_ps(Load(a.Mins()), Load(b.Mins())), xyz), _mm_andnot_ps(xyz, mi));
  const __m128 nmx = _mm_or_ps(_mm_and_ps(_mm_max_ps(Load(a.Maxs()), Load(b.Maxs())), xyz), _mm_andnot_ps(xyz, mx));
  const int changed = _mm_movemask_ps(_mm_or_ps(_mm_cmpneq_ps(nmi, mi), _mm_cmpneq_ps(nmx, mx))) & 7;
  _mm_storeu_ps(r.tMins().m_floats, nmi);
  _mm_storeu_ps(r.tMaxs().m_floats, nmx);
  return changed != 0;
#else
  const btDbvtVolume was = r;
  Merge(a, b, r);
  return NotEqual(was, r);
#endif
}

// Whether `outer` holds `inner`, as Bullet's Contain has it.
inline bool Holds(const btDbvtVolume& outer, const btDbvtVolume& inner) {
#if defined(__SSE2__)
  const __m128 m = _mm_and_ps(_mm_cmple_ps(Load(outer.Mins()), Load(inner.Mins())),
                              _mm_cmpge_ps(Load(outer.Maxs()), Load(inner.Maxs())));
  return (_mm_movemask_ps(m) & 7) == 7;
#else
  return outer.Contain(inner);
#endif
}

// Which of two nodes a leaf goes down to on its way in, as Bullet's Select
// has it: the one whose bounds' centre lies nearer to the leaf's, by the sum
// of the axes' distances (each worked out as Bullet does, number for number).
class Nearer {
 public:
#if defined(__SSE2__)
  explicit Nearer(const btDbvtVolume& leaf) : sum_(_mm_add_ps(Load(leaf.Mins()), Load(leaf.Maxs()))) {}
#else
  explicit Nearer(const btDbvtVolume& leaf) : leaf_(leaf) {}
#endif
  int operator()(const btDbvtVolume& a, const btDbvtVolume& b) const {
#if defined(__SSE2__)
    const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 da = _mm_and_ps(_mm_sub_ps(sum_, _mm_add_ps(Load(a.Mins()), Load(a.Maxs()))), abs);
    const __m128 db = _mm_and_ps(_mm_sub_ps(sum_, _mm_add_ps(Load(b.Mins()), Load(b.Maxs()))), abs);
    // Both sums at once, each added x + y, then + z: [ax ay az] and [bx by bz]
    // into [ax bx ay by] and [az bz ..], which lane 0 and 1 add up.
    const __m128 lo = _mm_unpacklo_ps(da, db), hi = _mm_unpackhi_ps(da, db);
    const __m128 sums = _mm_add_ps(_mm_add_ps(lo, _mm_movehl_ps(lo, lo)), hi);
    return _mm_cvtss_f32(sums) < _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 1)) ? 0 : 1;
#else
    return Select(leaf_, a, b);
#endif
  }

 private:
#if defined(__SSE2__)
  __m128 sum_;  // the leaf's min + max
#else
  const btDbvtVolume& leaf_;
#endif
};

int IndexOf(const btDbvtNode* node) { return node->parent->childs[1] == node ? 1 : 0; }

// An inner node bounding `a` and `b`: the tree's one spare node, else a new
// one (from the allocator the tree frees its nodes to).
btDbvtNode* MakeNode(btDbvt& tree, btDbvtNode* parent, const btDbvtVolume& a, const btDbvtVolume& b) {
  btDbvtNode* node = tree.m_free;
  if (node)
    tree.m_free = nullptr;
  else
    node = new (btAlignedAlloc(sizeof(btDbvtNode), 16)) btDbvtNode();
  node->parent = parent;
  node->childs[0] = nullptr;
  node->childs[1] = nullptr;
  Merge(a, b, node->volume);
  return node;
}

// The tree keeps the last node it let go of as its spare.
void DropNode(btDbvt& tree, btDbvtNode* node) {
  btAlignedFree(tree.m_free);
  tree.m_free = node;
}

// Takes a leaf out of its tree, its parent with it; the bounds above shrink
// as far up as they change.
void Unlink(btDbvt& tree, btDbvtNode* leaf) {
  if (leaf == tree.m_root) {
    tree.m_root = nullptr;
    return;
  }
  btDbvtNode* parent = leaf->parent;
  btDbvtNode* prev = parent->parent;
  btDbvtNode* sibling = parent->childs[1 - IndexOf(leaf)];
  if (!prev) {
    tree.m_root = sibling;
    sibling->parent = nullptr;
    DropNode(tree, parent);
    return;
  }
  prev->childs[IndexOf(parent)] = sibling;
  sibling->parent = prev;
  DropNode(tree, parent);
  for (; prev; prev = prev->parent)
    if (!MergeInto(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume)) break;
}

// Puts a leaf in from the top: down to the leaf nearer to it at each
// branch, which it then shares a new parent with; the bounds above grow as
// far up as they must.
void Link(btDbvt& tree, btDbvtNode* leaf) {
  btDbvtNode* root = tree.m_root;
  if (!root) {
    tree.m_root = leaf;
    leaf->parent = nullptr;
    return;
  }
  const Nearer nearer(leaf->volume);
  while (root->isinternal()) root = root->childs[nearer(root->childs[0]->volume, root->childs[1]->volume)];
  btDbvtNode* prev = root->parent;
  btDbvtNode* node = MakeNode(tree, prev, leaf->volume, root->volume);
  if (prev) prev->childs[IndexOf(root)] = node;
  node->childs[0] = root;
  root->parent = node;
  node->childs[1] = leaf;
  leaf->parent = node;
  if (!prev) {
    tree.m_root = node;
    return;
  }
  do {
    if (Holds(prev->volume, node->volume)) break;
    MergeInto(prev->childs[0]->volume, prev->childs[1]->volume, prev->volume);
    node = prev;
  } while ((prev = node->parent) != nullptr);
}

}  // namespace

void physics_detail::TreeBroadphase::Move(btDbvt& tree, btDbvtNode* leaf, const btDbvtVolume& volume) {
  if (tree.m_lkhd >= 0) {  // a tree that looks for its place from nearer by: Bullet's own way
    btDbvtVolume v = volume;
    tree.update(leaf, v);
    return;
  }
  Unlink(tree, leaf);
  leaf->volume = volume;
  Link(tree, leaf);
}

void physics_detail::TreeBroadphase::Found(const btDbvtNode* a, const btDbvtNode* b) {
  cache_.Hold(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
  ++m_newpairs;  // held pairs too: the count sizes the clean-up window
}

void physics_detail::TreeBroadphase::Search(const btDbvtNode* root0, const btDbvtNode* root1) {
  if (!root0 || !root1) return;
  // Depth first, the last pushed pair of nodes first. A pair is pushed only
  // when it can lead to a find (two nodes whose bounds meet, or one inner
  // node against itself), which leaves the order of the finds as it is when
  // every pair is pushed and the others are dropped when reached.
  if (stack_.size() < 64) stack_.resize(64);
  btDbvt::sStkNN* base = stack_.data();
  size_t depth = 0;
  auto push = [&](const btDbvtNode* a, const btDbvtNode* b) __attribute__((always_inline)) {
    if (a == b ? a->isinternal() : Meet(a->volume, b->volume)) base[depth++] = btDbvt::sStkNN(a, b);
  };
  push(root0, root1);
  while (depth > 0) {
    const btDbvtNode* a = base[depth - 1].a;
    const btDbvtNode* b = base[depth - 1].b;
    --depth;
    if (depth + 4 > stack_.size()) {  // room for the four a pair can push
      stack_.resize(stack_.size() * 2);
      base = stack_.data();
    }
    if (a == b) {
      push(a->childs[0], a->childs[0]);
      push(a->childs[1], a->childs[1]);
      push(a->childs[0], a->childs[1]);
    } else if (a->isinternal()) {
      if (b->isinternal()) {
        push(a->childs[0], b->childs[0]);
        push(a->childs[1], b->childs[0]);
        push(a->childs[0], b->childs[1]);
        push(a->childs[1], b->childs[1]);
      } else {
        SearchLeaf<false>(b, a);
      }
    } else if (b->isinternal()) {
      SearchLeaf<true>(a, b);
    } else {
      Found(a, b);
    }
  }
}

template <bool leafFirst>
void physics_detail::TreeBroadphase::SearchLeaf(const btDbvtNode* leaf, const btDbvtNode* node) {
  // What the walk would push from here comes off its stack before anything
  // below: the same finds in the same order, with one bounds to test against.
  if (leafStack_.size() < 64) leafStack_.resize(64);
  const btDbvtNode** base = leafStack_.data();
  size_t depth = 0;
  const btDbvtVolume& bounds = leaf->volume;
  base[depth++] = node;  // known to meet the leaf
  while (depth > 0) {
    const btDbvtNode* n = base[--depth];
    if (n->isleaf()) {
      if (n == leaf) continue;  // a tree searched against a leaf of its own
      if (leafFirst)
        Found(leaf, n);
      else
        Found(n, leaf);
      continue;
    }
    if (depth + 2 > leafStack_.size()) {
      leafStack_.resize(leafStack_.size() * 2);
      base = leafStack_.data();
    }
    if (Meet(n->childs[0]->volume, bounds)) base[depth++] = n->childs[0];
    if (Meet(n->childs[1]->volume, bounds)) base[depth++] = n->childs[1];
  }
}

void physics_detail::TreeBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& lo, const btVector3& hi,
                                             btDispatcher* /*d*/) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  btDbvtVolume aabb = btDbvtVolume::FromMM(lo, hi);
  bool search = false;
  if (proxy->stage == STAGECOUNT) {  // a still one starts moving
    m_sets[1].remove(proxy->leaf);
    proxy->leaf = m_sets[0].insert(aabb, proxy);
    search = true;
  } else {
    ++m_updates_call;
    if (Meet(proxy->leaf->volume, aabb)) {
      // Moving: a leaf that no longer holds its bounds takes them with a
      // margin, and with room ahead where the bounds are heading.
      const btVector3 delta = lo - proxy->m_aabbMin;
      btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
      if (delta[0] < 0) velocity[0] = -velocity[0];
      if (delta[1] < 0) velocity[1] = -velocity[1];
      if (delta[2] < 0) velocity[2] = -velocity[2];
      if (!Holds(proxy->leaf->volume, aabb)) {
        aabb.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
        aabb.SignedExpand(velocity);
        Move(m_sets[0], proxy->leaf, aabb);
        ++m_updates_done;
        search = true;
      }
    } else {  // teleported: the bounds as they are
      Move(m_sets[0], proxy->leaf, aabb);
      ++m_updates_done;
      search = true;
    }
  }
  ListRemove(proxy, m_stageRoots[proxy->stage]);
  proxy->m_aabbMin = lo;
  proxy->m_aabbMax = hi;
  proxy->stage = m_stageCurrent;
  ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  if (!search) return;
  m_needcleanup = true;
  if (!m_deferedcollide) {
    Search(m_sets[1].m_root, proxy->leaf);
    Search(m_sets[0].m_root, proxy->leaf);
  }
}

void physics_detail::TreeBroadphase::Collide(btDispatcher* d) {
  // The trees' own upkeep: a few rotations a step.
  m_sets[0].optimizeIncremental(1 + (m_sets[0].m_leaves * m_dupdates) / 100);
  if (m_fixedleft) {
    const int count = 1 + (m_sets[1].m_leaves * m_fupdates) / 100;
    m_sets[1].optimizeIncremental(count);
    m_fixedleft = std::max(0, m_fixedleft - count);
  }
  // The proxies that last moved a whole round of stages ago join the still set.
  m_stageCurrent = (m_stageCurrent + 1) % STAGECOUNT;
  if (btDbvtProxy* current = m_stageRoots[m_stageCurrent]) {
    do {
      btDbvtProxy* next = current->links[1];
      ListRemove(current, m_stageRoots[current->stage]);
      ListAppend(current, m_stageRoots[STAGECOUNT]);
      m_sets[0].remove(current->leaf);
      const btDbvtVolume bounds = btDbvtVolume::FromMM(current->m_aabbMin, current->m_aabbMax);
      current->leaf = m_sets[1].insert(bounds, current);
      current->stage = STAGECOUNT;
      current = next;
    } while (current);
    m_fixedleft = m_sets[1].m_leaves;
    m_needcleanup = true;
  }
  if (m_deferedcollide) {  // the one pass: moving against still, then moving among themselves
    Search(m_sets[0].m_root, m_sets[1].m_root);
    Search(m_sets[0].m_root, m_sets[0].m_root);
  }
  // A window of the pairs, from where the last one ended, as wide as the
  // pairs found since (or a tenth of all): those whose leaves parted go.
  if (m_needcleanup) {
    btBroadphasePairArray& pairs = cache_.getOverlappingPairArray();
    if (pairs.size() > 0) {
      int n = std::min(pairs.size(), std::max(m_newpairs, (pairs.size() * m_cupdates) / 100));
      for (int i = 0; i < n; ++i) {
        const btBroadphasePair& p = pairs[(m_cid + i) % pairs.size()];
        auto* pa = static_cast<btDbvtProxy*>(p.m_pProxy0);
        auto* pb = static_cast<btDbvtProxy*>(p.m_pProxy1);
        if (!Meet(pa->leaf->volume, pb->leaf->volume)) {
          cache_.PairCache::removeOverlappingPair(pa, pb, d);  // the last pair moves into this slot
          --n;
          --i;
        }
      }
      m_cid = pairs.size() > 0 ? (m_cid + n) % pairs.size() : 0;
    }
  }
  ++m_pid;
  m_newpairs = 1;
  m_needcleanup = false;
  m_updates_ratio = m_updates_call > 0 ? btScalar(m_updates_done) / btScalar(m_updates_call) : 0;
  m_updates_done /= 2;
  m_updates_call /= 2;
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
