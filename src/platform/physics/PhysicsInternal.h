#pragma once
// Internals of the physics world shared by its sources. Not for game code:
// it brings in Bullet.
//
// The world keeps one entry per collider, body and joint that takes part
// (`ColliderEntry`, `BodyEntry`, `JointEntry`: what was last applied to
// Bullet, compared when the entry is synced; a collider is synced only when
// its transform or one of its fields told the world of a change), and its
// state in `PhysicsWorld::Impl`,
// whose work is split by concept:
//   PhysicsPairing.cpp    which colliders Bullet pairs; the layer matrix
//   PhysicsColliders.cpp  shapes, placing colliders in Bullet, their sync
//   PhysicsBodies.cpp     rigid bodies and compounds, forces, pull-back, gravity
//   PhysicsJoints.cpp     making, re-tuning and breaking joints
//   PhysicsStep.cpp       the sync, the fixed step and Bullet's per-step passes
//   PhysicsContacts.cpp   trigger overlaps, the pairs in contact, enter, stay and exit events
//   PhysicsSolids.cpp     contact algorithms for bodies of one solid collider
//   PhysicsQueries.cpp    rays and sphere sweeps
//   PhysicsWorld.cpp      the engine system: settings, joining and leaving

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "platform/math/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/JointSolver.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/StepWorld.h"
#include "platform/scene/ObjectPool.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace sd {

class Component;
class GameObject;

namespace physics_detail {

// Between the engine's math types and Bullet's.
inline btVector3 ToBt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) {
  return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) {
  return Quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
              static_cast<float>(q.z()));
}
inline btTransform ToBt(Vec3 p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// The transform's change stamp once it is clean: a clean transform is bumped
// by every later change, its parents' included.
inline uint64_t CleanStamp(const Transform& t) {
  (void)t.worldMatrix();
  return t.changeStamp();
}

// One key for a pair of collider serials, whichever comes first.
inline uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(a) << 32) | b;
}

// Where a collider (its centre, its object's rotation) and a body stand in the world.
// Under a mirroring scale the world axes of the shape are not the composed
// rotation's: they are read from the matrix, one axis flipped back to make
// a rotation (boxes, spheres and capsules are their own mirror images).
inline Quat MirroredRotation(const Mat3& m) {
  Mat3 axes(glm::normalize(m[0]), glm::normalize(m[1]), glm::normalize(m[2]));
  axes[0] = -axes[0];
  return glm::normalize(glm::quat_cast(axes));
}

inline btTransform ColliderPose(const Collider& c) {
  const Transform& t = c.transform();
  const Mat3 m(t.worldMatrix());
  return ToBt(t.TransformPoint(c.center()), glm::determinant(m) < 0 ? MirroredRotation(m) : t.rotation());
}

// The bounds Bullet's updateSingleAabb hands the broadphase for `o` (its
// shape's bounds and the contact margin), when they are worked out as
// simply as that; false for what Bullet answers in other ways (a moving
// body's swept bounds, bounds too large to track) or may.
bool TrackedBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi);

inline btTransform BodyPose(const Rigidbody& rb) {
  const Transform& t = rb.transform();
  return ToBt(t.position(), t.rotation());
}

// Whether two poses differ by no more than rounding.
inline bool NearlySame(const btTransform& a, const btTransform& b) {
  if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
  const btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::abs(std::abs(qa.dot(qb)) - 1) < 1e-7f;
}

// The world's entries of one kind, owned, in no particular order. Each entry
// knows its place, so one leaves by swapping the last entry into it.
template <class Entry>
class EntryList {
 public:
  Entry& Add(std::unique_ptr<Entry> e) {
    e->index = static_cast<decltype(e->index)>(items_.size());
    items_.push_back(std::move(e));
    return *items_.back();
  }
  void Remove(Entry& e) {
    const size_t i = e.index;
    if (i != items_.size() - 1) {
      std::swap(items_[i], items_.back());
      items_[i]->index = e.index;
    }
    items_.pop_back();
  }
  size_t size() const { return items_.size(); }
  std::unique_ptr<Entry>& operator[](size_t i) { return items_[i]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<Entry>> items_;
};

struct BodyEntry;

// What a Bullet collision object stands for: one collider (static, or a
// trigger riding on a body) or a body with its compound of solid colliders.
struct Owner {
  enum Kind { kCollider, kBody } kind;
  explicit Owner(Kind k) : kind(k) {}
};

// The shape a collider had when it was last built.
struct ShapeKey {
  int kind = -1;
  Vec3 dims{0};   // box size, or (radius, height, axis)
  Vec3 scale{1};  // the object's world scale
  bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
  size_t operator()(const ShapeKey& k) const;
};

// One Bullet shape, shared by every collider built with the same key (a
// field of figures made from one template has one sphere shape between them).
struct SharedShape {
  ShapeKey key;
  std::unique_ptr<btCollisionShape> bt;
  uint32_t users = 0;
  float breaking = 0;  // Bullet's contact breaking threshold for the shape
};

struct ColliderEntry final : Owner, Transform::MoveWatch {
  ColliderEntry() : Owner(kCollider) {}
  // One per collider, so from the pools (no malloc header or rounding).
  static void* operator new(size_t bytes) { return pool::Allocate(bytes); }
  static void operator delete(void* p, size_t bytes) noexcept { pool::Free(p, bytes); }
  PhysicsWorld::Impl* impl = nullptr;
  Collider* collider = nullptr;
  // The next collider whose object has the same transform: the first one is
  // the transform's watcher and is told for all of them.
  ColliderEntry* nextOnTransform = nullptr;
  uint32_t serial = 0;
  uint32_t index = 0;         // in the world's list
  BodyEntry* body = nullptr;  // the body it belongs to; null: static
  SharedShape* shape = nullptr;
  std::unique_ptr<btCollisionObject> own;  // own Bullet object: static colliders and triggers
  uint64_t homedVersion = 0;               // the scene's hierarchy version when its body was last looked for
  int64_t posedAt = -1;                    // the step its Bullet pose was last set for
  int childIndex = -1;                     // in the body's compound, for solid colliders of a body
  // Where it waits in the world's queues for the next sync (see Impl).
  uint32_t movedSlot = 0, changedSlot = 0;
  bool movedQueued = false, changedQueued = false;
  bool placed = false;  // built into Bullet (own object or compound child)
  bool rehome = true;   // look for its body again at the next sync
  // Applied state, compared when the collider is synced.
  bool trigger = false;
  int layer = 0;
  uint64_t stamp = 0;
  Vec3 center{0};
  float friction = 0.6f, bounciness = 0;
  // What the components that hear its events listen for (HookBits), as it
  // stood at `heardAt` (see Impl::HeardStamp); 0: not worked out yet.
  uint64_t heardAt = 0;
  unsigned heard = 0;
  uint32_t pairHint = 0;  // where its last pair looked up lay in the pair set, plus one (PairSet::Find)

  const ShapeKey& key() const;
  // Its transform (or a parent) moved, or its object's layer changed.
  void Moved() override;
};

struct BodyEntry : Owner {
  BodyEntry() : Owner(kBody) {}
  Rigidbody* rb = nullptr;
  const Transform* transform = nullptr;  // its object's, from when it joined
  size_t index = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderEntry*> solids;   // in compound child order
  std::vector<ColliderEntry*> members;  // every collider that belongs to it
  bool inWorld = false;
  // Kept out of Bullet's world: a kinematic body with no solid collider and
  // no joint has nothing for Bullet to do (its triggers are objects of their own).
  bool parked = false;
  bool jointed = false;    // a joint uses it (worked out each sync; see Impl::jointedBodies)
  int64_t posedAt = -1;    // the step its Bullet pose was last set for (by the game or by Bullet)
  int64_t settledAt = -1;  // the last step whose kinematic pass left its interpolation pose at its pose
  // The last step any of its colliders was posed (placed, moved within it or
  // carried along): none of them was posed after it.
  int64_t partsPosedAt = -1;
  bool compoundDirty = true;
  uint64_t stamp = 0;
  unsigned layerBits = 0;  // layers of its solid colliders
  // Its centre of mass from its object's origin, in the object's axes: the
  // point Bullet's body stands at and turns about. Bullet's pose is the
  // object's pose moved by it; the object's pose is Bullet's moved back.
  btVector3 com{0, 0, 0};
  float breaking = -1;  // Bullet's contact breaking threshold for its compound; < 0: to be worked out
  // Applied state.
  bool kinematic = false;
  float mass = 1;
  bool gravity = true;
  int constraints = 0;
  float drag = 0, angularDrag = 0;
  bool applied = false;
  // Before the step, for the relative velocity of new contacts.
  btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0};
  bool moveTargetThisStep = false;
  // A kinematic body's last turn, once it has had one (see SaveKinematicState).
  std::unique_ptr<physics_detail::KinematicTurn> turn;

  bool dynamic() const { return !kinematic; }
  // Where Bullet's body stands for an object pose, and back.
  btTransform ToCentre(const btTransform& object) const {
    return com.isZero() ? object : btTransform(object.getBasis(), object * com);
  }
  btTransform ToObject(const btTransform& centre) const {
    return com.isZero() ? centre : btTransform(centre.getBasis(), centre.getOrigin() - centre.getBasis() * com);
  }
};

struct JointEntry {
  Joint* joint = nullptr;
  size_t index = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;  // null: held to the world
  Rigidbody* connectedApplied = nullptr;
  SpringJoint* springJoint = nullptr;  // the joint as a spring, while built as one
  Rigidbody* connectedNow = nullptr;   // its connected body as the last sync found it
  float spring = -1, damper = -1;
  bool pendingBreak = false;
  // The body on the joint's own object, as found when the world's bodies
  // last changed (bodiesVersion): looked up again only then.
  BodyEntry* own = nullptr;
  uint64_t ownVersion = 0;
};

// A collider pair in contact, kept from step to step. Its key holds both
// serials, the lower first: `a` is the collider that joined the world first.
struct PairRecord {
  uint64_t key = 0;
  ColliderEntry* a = nullptr;
  ColliderEntry* b = nullptr;
  int64_t seen = -1;  // the last step that found it touching
  bool trigger = false;
};

// The pairs in contact, read in the order of their keys, so that a round
// reads them in the order of their colliders' serials whatever order Bullet
// found them in. A collider that leaves the world has its pairs dropped
// before the next look, so a record found here always names two live
// colliders. A record keeps its place from the step it joins to the step it
// leaves (the places are reused after), so a place remembered as a hint
// stays good as long as its pair lasts; the key order is a list of places.
class PairSet {
 public:
  PairRecord* Find(uint64_t key) {
    if (!ended_.empty()) Purge();
    return Lookup(key);
  }
  // The same, trying first the places last found for either collider (a
  // place is only a hint: the key there says whether it still holds).
  PairRecord* Find(uint64_t key, uint32_t& hintA, uint32_t& hintB) {
    if (ended_.empty() && hintA - 1 < recs_.size() && recs_[hintA - 1].key == key) return &recs_[hintA - 1];
    return FindAfterHint(key, hintA, hintB);
  }
  size_t size();
  // Drops every pair of the collider with this serial (before the next look).
  void End(uint32_t serial) { ended_.push_back(serial); }
  // Adds records whose keys are not here yet, sorted by key.
  void Merge(const std::vector<PairRecord>& fresh);
  // Hands every pair to `each`, in key order.
  template <class Each>
  void ForEach(Each&& each) {
    if (!ended_.empty()) Purge();
    for (const uint32_t at : order_) each(recs_[at]);
  }
  // Removes the pairs not seen at `step`, handing each to `gone` first, in
  // key order. Most steps end none: those pass with one look at each pair.
  template <class Gone>
  void Sweep(int64_t step, Gone&& gone) {
    if (!ended_.empty()) Purge();
    size_t out = 0;
    while (out < order_.size() && recs_[order_[out]].seen == step) ++out;
    if (out == order_.size()) return;
    for (size_t i = out; i < order_.size(); ++i) {
      const uint32_t at = order_[i];
      if (recs_[at].seen != step) {
        gone(static_cast<const PairRecord&>(recs_[at]));
        Drop(at);
        continue;
      }
      order_[out++] = at;
    }
    order_.resize(out);
    ++version_;
  }
  // Bumped whenever a pair joins or leaves the set.
  uint64_t version() const { return version_; }

 private:
  // The key of a free place: no pair has it (its two serials would be equal).
  static constexpr uint64_t kFree = ~uint64_t{0};
  void Purge();
  PairRecord* Lookup(uint64_t key);
  PairRecord* FindAfterHint(uint64_t key, uint32_t& hintA, uint32_t& hintB);
  void Index(size_t slots);
  void Insert(uint32_t at);
  void Drop(uint32_t at);
  std::vector<PairRecord> recs_;  // by place; free places have key kFree
  std::vector<uint32_t> order_;   // the places of the pairs, in key order
  std::vector<uint32_t> free_, freshAt_;
  // Open addressing over the places: each slot holds a place plus one (0:
  // empty), kept up to date as pairs join and leave.
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> ended_;
  uint64_t version_ = 0;
};

// A pair that was not touching before must come at least this close to
// count as touching; once touching it lasts while Bullet keeps a contact
// point (within its contact breaking threshold), so resting contacts do not
// flicker.
inline constexpr float kEnterDistance = 1e-3f;

// Spheres and capsules, whose gaps are measured exactly.
inline bool IsRound(const btCollisionShape& s) {
  return s.getShapeType() == SPHERE_SHAPE_PROXYTYPE || s.getShapeType() == CAPSULE_SHAPE_PROXYTYPE;
}

// Bullet's collision configuration with small pools. Its defaults hold 4,096
// contact manifolds and 4,096 collision algorithms (4.4 MB, every page written
// when the world is made); only solid pairs use them, far fewer at a time, and
// any beyond the pool come from the heap, to the same effect.
inline btDefaultCollisionConstructionInfo CollisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// Contact algorithms for bodies of one solid collider, put in the
// dispatcher in place of Bullet's compound ones (PhysicsSolids.cpp).
class SolidAlgorithms {
 public:
  SolidAlgorithms(btCollisionDispatcher& d, btCollisionConfiguration& config);
  ~SolidAlgorithms();
  SolidAlgorithms(const SolidAlgorithms&) = delete;
  SolidAlgorithms& operator=(const SolidAlgorithms&) = delete;

 private:
  struct Pick;
  std::vector<std::unique_ptr<Pick>> picks_;
};

// The broadphase's pairs: Bullet's pair array, kept exactly as Bullet's
// hashed pair cache keeps it (a new pair goes to the end, a removed one
// has the last pair moved into its slot, so pairs are met in the same
// order), with a lookup of its own: an open-addressed table of the two
// proxies' ids and the pair's slot, which finds a pair it holds in one
// probe of one cache line without touching the array. The broadphase
// finds every touching pair again each time it searches, so most lookups
// are of pairs it holds; a pair it holds passed the filter when it was
// made, so it is looked up before the filter is asked.
//
// A trigger pair of two round shapes (spheres, capsules) that was found
// apart, or touching well inside the limit, while the two moved as one
// keeps, in the pair's spare word, how far apart (or how deep) and where
// the two stood relative to each other (see
// PhysicsWorld::Impl::TouchTriggerPair). The note goes when Bullet lets go
// of the pair.
struct PairCache : btOverlappingPairCache {
  // The second object's pose in the first one's frame when the pair was
  // last tested, and what was found there. What the skip of a pair turned
  // alike reads (the offset, the room, the flags) lies in the first 32
  // bytes, in one cache line.
  struct Apart {
    btVector3 relOrigin{0, 0, 0};
    float room = -1;        // how far the two may drift from there and keep their answer; <= 0: not measured
    uint8_t wait = 0;       // tests left before the pair is looked at again
    bool touching = false;  // the answer `room` holds: touching, else apart
    // The two stood turned exactly alike when measured (a crowd whose
    // members keep their container's rotation): while they still are,
    // only the offset between them can have changed.
    bool alike = false;
    uint32_t a = 0, b = 0;  // the colliders' serials
    btMatrix3x3 relBasis = btMatrix3x3::getIdentity();
    float reach = 0;  // how far the second shape reaches from its origin
    btTransform rel() const { return btTransform(relBasis, relOrigin); }
    void SetRel(const btTransform& t) {
      relBasis = t.getBasis();
      relOrigin = t.getOrigin();
    }
  };
  PairCache() { pairs.reserve(2); }
  PairCache(const PairCache&) = delete;
  PairCache& operator=(const PairCache&) = delete;

  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
  void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher* d) override;
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* d) override;
  btBroadphasePair* findPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override;
  void cleanOverlappingPair(btBroadphasePair& pair, btDispatcher* d) override;
  void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* d) override;
  void processAllOverlappingPairs(btOverlapCallback* callback, btDispatcher* d) override;
  using btOverlappingPairCache::processAllOverlappingPairs;
  void sortOverlappingPairs(btDispatcher* d) override;
  btBroadphasePair* getOverlappingPairArrayPtr() override { return &pairs[0]; }
  const btBroadphasePair* getOverlappingPairArrayPtr() const override { return &pairs[0]; }
  btBroadphasePairArray& getOverlappingPairArray() override { return pairs; }
  int getNumOverlappingPairs() const override { return pairs.size(); }
  bool needsBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (filter) return filter->needBroadphaseCollision(p0, p1);
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
  btOverlapFilterCallback* getOverlapFilterCallback() override { return filter; }
  void setOverlapFilterCallback(btOverlapFilterCallback* callback) override { filter = callback; }
  bool hasDeferredRemoval() override { return false; }
  void setInternalGhostPairCallback(btOverlappingPairCallback* callback) override { ghost = callback; }

  Apart* ApartOf(const btBroadphasePair& pair) {
    const auto slot = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
    return slot ? &aparts[slot - 1] : nullptr;
  }
  Apart& NoteApart(btBroadphasePair& pair);
  // addOverlappingPair for a pair the broadphase found, most often one it
  // already holds: that one is only looked up, here, without the call.
  void Hold(btBroadphaseProxy* p0, btBroadphaseProxy* p1) {
    if (Lookup(p0->m_uniqueId > p1->m_uniqueId ? KeyOf(p1, p0) : KeyOf(p0, p1))) return;
    PairCache::addOverlappingPair(p0, p1);
  }
  size_t notes() const { return aparts.size() - freeAparts.size(); }

 private:
  // One place of the lookup: the pair's key (0: empty) and its slot in the array.
  struct Place {
    uint64_t key = 0;
    uint32_t at = 0;
  };
  // The two proxies' ids, the lower first (never 0: the ids differ).
  static uint64_t KeyOf(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) {
    return (uint64_t(uint32_t(p0->m_uniqueId)) << 32) | uint32_t(p1->m_uniqueId);
  }
  size_t Home(uint64_t key) const { return static_cast<size_t>((key * 0x9e3779b97f4a7c15ull) >> shift); }
  Place* Lookup(uint64_t key) {
    if (places.empty()) return nullptr;
    const size_t mask = places.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
      Place& p = places[i];
      if (p.key == key) return &p;
      if (p.key == 0) return nullptr;
    }
  }
  void Insert(uint64_t key, uint32_t at);
  void Erase(Place& place);
  void Grow();

  btBroadphasePairArray pairs;
  std::vector<Place> places;  // a power of two, at most half full
  unsigned shift = 64;        // 64 less the bits of places.size()
  btOverlapFilterCallback* filter = nullptr;
  btOverlappingPairCallback* ghost = nullptr;
  std::vector<Apart> aparts;
  std::vector<uint32_t> freeAparts;
};

// Bullet's broadphase of two bounding volume trees (the moving set and the
// still set), with its per-step work done here rather than through Bullet's
// callbacks: the pair search, a proxy's new bounds and the clean-up of pairs
// whose bounds parted. The trees are Bullet's own and keep exactly the shape
// Bullet gives them (rays report hits in the order of their walk), and the
// pairs are found in Bullet's order and counted as Bullet counts them (the
// count sizes the clean-up window), so the pair array holds the same pairs
// in the same slots after every step. Making and removing proxies, and the
// trees' own upkeep, stay Bullet's.
class TreeBroadphase : public btDbvtBroadphase {
 public:
  explicit TreeBroadphase(PairCache* cache) : btDbvtBroadphase(cache), cache_(*cache) {}
  TreeBroadphase(const TreeBroadphase&) = delete;
  TreeBroadphase& operator=(const TreeBroadphase&) = delete;

  void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* d) override;
  void calculateOverlappingPairs(btDispatcher* d) override { Collide(d); }
  // One step's upkeep and pair search (Bullet's collide).
  void Collide(btDispatcher* d);

 private:
  // A leaf of `tree` takes its new bounds: out of the tree, and back in
  // from the top.
  static void Move(btDbvt& tree, btDbvtNode* leaf, const btDbvtVolume& volume);
  // Every pair of leaves of the two subtrees (of one, when both are the
  // same) whose bounds meet, in the order of Bullet's depth-first walk.
  void Search(const btDbvtNode* root0, const btDbvtNode* root1);
  // The part of such a walk from one leaf against an inner node on: the
  // leaves under the node that meet it, the second child first (`leafFirst`:
  // the leaf is the first of each pair found).
  template <bool leafFirst>
  void SearchLeaf(const btDbvtNode* leaf, const btDbvtNode* node);
  void Found(const btDbvtNode* a, const btDbvtNode* b);

  PairCache& cache_;
  std::vector<btDbvt::sStkNN> stack_;
  std::vector<const btDbvtNode*> leafStack_;
};

// What the pairing rules know of one side of a broadphase pair.
struct Side {
  BodyEntry* body = nullptr;
  bool trigger = false;
  unsigned layers = 0;
  bool valid = false;
};
Side SideOf(const btCollisionObject* o);

// The collider a Bullet object (and compound child) stands for.
ColliderEntry* Resolve(const btCollisionObject* o, int childIndex);

}  // namespace physics_detail

// The world's state and its work; the definitions live in the files listed
// at the top.
struct PhysicsWorld::Impl {
  using ColliderEntry = physics_detail::ColliderEntry;
  using BodyEntry = physics_detail::BodyEntry;
  using JointEntry = physics_detail::JointEntry;

  // Bullet asks it which broadphase pairs to keep.
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      return impl->ShouldPair(static_cast<const btCollisionObject*>(p0->m_clientObject),
                              static_cast<const btCollisionObject*>(p1->m_clientObject));
    }
  };

  struct ContactData {
    btVector3 onA, onB, normalOnB;  // A: the pair's first collider
    float distance;
  };

  // A pair that started touching in this step, and where its collision's
  // contact points lie in the step's list (none for triggers).
  struct Enter {
    uint64_t key;
    uint32_t firstContact, contactCount;
  };

  // A pair that stopped touching in this step.
  struct Exit {
    uint64_t key;
    bool trigger;
  };

  // A point or an overlap of a pair that was not touching before the step,
  // as the step's dispatch and its contact points found it.
  struct Candidate {
    uint64_t key;
    ColliderEntry* a;  // the pair's first collider
    ColliderEntry* b;
    bool trigger;
    ContactData contact;  // for collisions
  };

  // Bullet's dispatcher, which hands trigger pairs to the world: they are
  // decided by overlap alone, with no contact points.
  struct Dispatcher : btCollisionDispatcher {
    Dispatcher(btCollisionConfiguration* c, Impl* owner) : btCollisionDispatcher(c), impl(owner) {}
    Impl* impl;
    // Bullet's walk over the pairs (every pair in the cache, in its order,
    // to the near callback), without a callback object and two virtual
    // calls per pair in between.
    void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                   btDispatcher* d) override;
  };

  btDefaultCollisionConfiguration config{physics_detail::CollisionPools()};
  Dispatcher dispatcher{&config, this};
  physics_detail::SolidAlgorithms solidAlgorithms{dispatcher, config};
  using PairCache = physics_detail::PairCache;
  PairCache pairCache;
  // Bullet's bounding volume tree, which skips the one-pass search in a step
  // where nothing left its bounds and nothing joined: the pairs are those
  // it already holds.
  struct Broadphase : physics_detail::TreeBroadphase {
    using TreeBroadphase::TreeBroadphase;
    bool changed = false;  // a proxy was made, left its bounds or came back from the still set
    btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* user, int group,
                                   int mask, btDispatcher* d) override {
      changed = true;
      return btDbvtBroadphase::createProxy(lo, hi, shapeType, user, group, mask, d);
    }
    void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* d) override {
      const bool still = static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT;
      const unsigned before = m_updates_done;
      TreeBroadphase::setAabb(proxy, lo, hi, d);
      if (still || m_updates_done != before) changed = true;
    }
    void calculateOverlappingPairs(btDispatcher* d) override;
  };
  Broadphase broadphase{&pairCache};
  physics_detail::JointSolver solver;
  // Bullet's world, less its per-step work for what does not need it: the
  // bounds of kinematic bodies and of triggers riding on bodies are
  // refreshed when they move, and a kinematic body at rest keeps its zero
  // velocity.
  // (Its per-body passes: physics/StepWorld.h.)
  struct World : physics_detail::StepWorld {
    World(Impl* owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c)
        : StepWorld(d, b, s, c), impl(owner) {}
    Impl* impl;
    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;
    // Which bodies want to sleep: a dynamic body by its energy (PhysicsBodies.cpp).
    void updateActivationState(btScalar timeStep) override;
    // Bullet's, through the world's island solve (physics/JointSolver.h).
    void solveConstraints(btContactSolverInfo& info) override {
      islands.Solve(*this, m_constraints, m_sortedConstraints, *m_constraintSolver, *m_islandManager, info);
    }
    physics_detail::IslandSolve islands;
  };
  World world{this, &dispatcher, &broadphase, &solver, &config};
  Filter filter;
  btEmptyShape emptyShape;

  // Bullet shapes by what they were built from, shared between colliders.
  std::unordered_map<physics_detail::ShapeKey, physics_detail::SharedShape, physics_detail::ShapeKeyHash> shapes;
  physics_detail::EntryList<ColliderEntry> colliders;
  // The colliders the next sync looks at; nobody else is looked at. Slots of
  // colliders that left before the sync are null.
  //  moved:   the first collider of each transform that moved (or whose
  //           object's layer changed), in the order they were told;
  //  changed: colliders that are new, had a field set, or must look for
  //           their body again.
  std::vector<ColliderEntry*> moved, changed;
  size_t synced = 0;  // colliders the last sync looked at
  // Transform::scaleVersion() + GameObject::hierarchyVersion() at the last
  // sync, and whether it moved since (a moved collider's scale is compared).
  uint64_t scalesAt = 0;
  bool rescaled = true;
  std::vector<ColliderEntry*> syncMoved, syncChanged, syncFresh;  // the sync's scratch
  std::unordered_map<uint32_t, ColliderEntry*> bySerial;
  physics_detail::EntryList<BodyEntry> bodies;
  size_t unbuiltBodies = 0;  // bodies that joined and have no Bullet body yet
  // The bodies the last sync found a joint using (their `jointed` set).
  std::vector<BodyEntry*> jointedBodies;
  uint64_t settingsSeen = 0;                               // BodySettings::writes() when the last sync began
  std::unordered_map<const GameObject*, int> bodyObjects;  // objects with bodies in the world, and how many
  physics_detail::EntryList<JointEntry> joints;
  physics_detail::PairSet pairs;
  std::vector<uint32_t> slotHints;  // by the slot of a trigger pair in Bullet's pair array (TouchTriggers)
  // The kinematic bodies in Bullet's world that the sync left awake, in the
  // world's order: the only ones whose kinematic state the step saves.
  std::vector<BodyEntry*> awakeKinematic;
  // Scratch of the contact round, kept from step to step so that a round
  // allocates nothing once the lists have grown.
  std::vector<Candidate> candidates;  // new pairs' points and overlaps found in this step
  // What one contact round sends, in order. A handler that steps the world
  // again starts a round of its own, at the next depth.
  // A pair that goes on touching, and whether anyone heard its stay when
  // the round began.
  struct Stay {
    uint64_t key;
    bool heard;
  };
  struct Round {
    std::vector<Enter> enters;
    std::vector<ContactData> enterContacts;
    std::vector<Stay> stays;
    std::vector<uint32_t> heardStays;  // the places in `stays` of those heard
    uint64_t staysHeardAt = 0;         // the HeardStamp the stays' `heard` was read at
    // The stays list every trigger pair of the set as it stood at version
    // `staysPairs` (no pair was new in that round): while the set and the
    // listeners stand so, the next round at this depth has the same list.
    bool staysKept = false;
    uint64_t staysPairs = 0;
    std::vector<Exit> exits;
    std::vector<physics_detail::PairRecord> fresh;
  };
  std::deque<Round> rounds;  // per depth of rounds (a deque keeps each in place)
  int delivering = 0;        // rounds under way
  // Whether a collider of a touching trigger pair hears stays, as it stood
  // at a HeardStamp and a version of the pair set.
  bool stayHeard = false;
  uint64_t stayHeardAt = 0, stayHeardPairs = 0;
  std::deque<std::vector<Ref<Component>>> listeners;  // per depth of nested events (a deque keeps each in place)
  int telling = 0;                                    // contact events being told
  uint64_t departures = 0;                            // colliders that left the world or took a new serial
  uint64_t departuresAtDispatch = 0;                  // the count when the step's dispatch ran
  uint32_t nextSerial = 1;
  uint64_t bodiesVersion = 1;         // bumped whenever a body joins or leaves
  uint64_t placements = 0;            // bumped whenever a collider is placed (and may have found a new body)
  uint32_t layerMatrix[kLayerCount];  // bit j of entry i: layers i and j meet
  Vec3 gravity{0, -9.81f, 0};
  int64_t steps = 0;
  size_t builtJoints = 0;

  Impl();
  ~Impl();

  // ---------------------------------------------------------------- pairing rules (PhysicsPairing.cpp)
  bool LayerBitsMeet(unsigned a, unsigned b) const;
  // Which broadphase pairs Bullet looks at: static-static never, a body with
  // itself never, two solids only when one is dynamic, and only layers that meet.
  bool ShouldPair(const btCollisionObject* o0, const btCollisionObject* o1) const;
  void SetLayersCollide(int a, int b, bool collide);
  // How this step's broadphase finds the pairs of what moved: each moved
  // object on its own, or, when much of the moving set moves, the whole
  // moving set against itself and the still set in one pass.
  void ChoosePairSearch();

  // ---------------------------------------------------------------- colliders (PhysicsColliders.cpp)
  BodyEntry* FindBody(const Collider& c) const;
  void Place(ColliderEntry& e);
  void Unplace(ColliderEntry& e);
  void UpdatePose(ColliderEntry& e);
  // Bullet's updateSingleAabb for an object the world moved: its shape's
  // bounds with the contact margin, handed straight to the world's own
  // broadphase. What that answers in other ways (a moving body with swept
  // bounds, bounds too large to track) takes Bullet's own call.
  void RefreshBounds(btCollisionObject& o);
  // Whether a solid collider's place in its body's compound stays as built
  // whatever the body's object does (see UpdatePose).
  static bool FixedOnBody(const ColliderEntry& e, const BodyEntry& b);
  // Static colliders live in the broadphase alone, outside Bullet's list of
  // objects, so that Bullet's per-object passes of each step never see them.
  void AddStatic(btCollisionObject& obj);
  void RemoveStatic(btCollisionObject& obj);
  void NewSerial(ColliderEntry& e);
  void EndPairs(uint32_t serial);  // without exit events
  void SyncCollider(ColliderEntry& e);
  // Whether a collider's own fields differ from what was applied (its
  // transform is watched instead).
  static bool FieldsChanged(const ColliderEntry& e);
  void Watch(ColliderEntry& e);
  void Unwatch(ColliderEntry& e);
  // Puts a collider in the queue of the next sync (see `moved` and `changed`).
  void QueueMoved(ColliderEntry& e);
  void QueueChanged(ColliderEntry& e);
  void Dequeue(ColliderEntry& e);
  // The shared shape for a key, and letting go of one.
  physics_detail::SharedShape* AcquireShape(const physics_detail::ShapeKey& k);
  void ReleaseShape(physics_detail::SharedShape*& s);

  // ---------------------------------------------------------------- bodies (PhysicsBodies.cpp)
  void CreateBody(BodyEntry& b);
  void RebuildCompound(BodyEntry& b);
  void ShiftJointFrames(BodyEntry& b, const btVector3& by);
  btVector3 Inertia(const BodyEntry& b, float mass) const;
  void SyncBody(BodyEntry& b);
  // Whether a body's sync has nothing to do: every field as applied, its
  // place in Bullet's world as it should be, its object not moved, and no
  // move, velocity, sleep or wake asked for. Most bodies, most steps.
  // `settled`: no body setting was written since the last sync, which left
  // every body it saw with its settings applied.
  static bool BodyUnchanged(const BodyEntry& b, bool settled) {
    const Rigidbody& rb = *b.rb;
    if (rb.asked_) return false;  // a move, velocity, sleep or wake waits
    if (!b.applied || b.compoundDirty) return false;
    if (!settled && !SettingsApplied(b)) return false;
    const bool parked = b.kinematic && b.solids.empty() && !b.jointed;
    return parked == b.parked && parked != b.inWorld && b.transform->changeStamp() == b.stamp;
  }
  static bool SettingsApplied(const BodyEntry& b) {
    const Rigidbody& rb = *b.rb;
    const float mass = rb.mass > 0 ? rb.mass : 1e-3f;
    return rb.isKinematic == b.kinematic && mass == b.mass && static_cast<int>(rb.constraints) == b.constraints &&
           rb.drag == b.drag && rb.angularDrag == b.angularDrag && rb.useGravity == b.gravity;
  }
  // A kinematic body sleeps while it does not move; `rested`: it slept before this sync.
  void Rest(BodyEntry& b, bool rested);
  // Whether Rest would leave a sleeping kinematic body as it is: no joint,
  // nothing posed it or any of its colliders since it was laid to rest, and
  // no speed given to it. Nothing else Rest reads can have changed.
  bool StaysAtRest(const BodyEntry& b) const {
    const btRigidBody& body = *b.body;
    return body.getActivationState() == ISLAND_SLEEPING && !b.jointed && b.posedAt < steps && b.partsPosedAt < steps &&
           body.getLinearVelocity().isZero() && body.getAngularVelocity().isZero();
  }
  // Wakes the dynamic bodies that hold contacts with this one (or with a static collider).
  void WakeTouching(BodyEntry& b);
  void WakeTouching(const btCollisionObject* self);
  void RemoveBody(BodyEntry& b);  // out of Bullet's world
  void ApplyForces(BodyEntry& b, float step);
  void PullBack();
  void SetGravity(Vec3 g);

  // ---------------------------------------------------------------- joints (PhysicsJoints.cpp)
  // The body on the joint's object: the one its entry keeps while no body
  // joined or left, else looked for (and kept).
  BodyEntry* OwnBody(const JointEntry& je) const {
    if (je.joint->entry_ == &je && je.ownVersion == bodiesVersion) return je.own;
    return FindOwnBody(*je.joint);
  }
  BodyEntry* FindOwnBody(const Joint& j) const;
  void Unbuild(JointEntry& je);
  void Build(JointEntry& je, BodyEntry& a, BodyEntry* b, Rigidbody* connected);
  void Break(JointEntry& je, std::vector<Ref<Joint>>& broken);
  void SyncJoints(float step, std::vector<Ref<Joint>>& broken);
  void NotifyBroken(std::vector<Ref<Joint>>& broken);

  // ---------------------------------------------------------------- stepping (PhysicsStep.cpp)
  void Sync();
  void Step(float step);

  // ---------------------------------------------------------------- contacts (PhysicsContacts.cpp)
  // Bullet's near phase: trigger pairs are tested for overlap here, every
  // other pair goes to Bullet's contact algorithms.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  // A trigger's own object answers no contacts: the flag says so without a
  // look at what the object stands for.
  static bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
  }
  // NearCallback for a pair with a trigger's object on one side.
  void NearTrigger(btBroadphasePair& pair, const btCollisionObject* o0, const btCollisionObject* o1,
                   btCollisionDispatcher& d, uint32_t& hint);
  // The same for a pair not settled: one of its colliders moved.
  [[gnu::noinline]] void TouchMoved(btBroadphasePair& pair, const btCollisionObject* o0, physics_detail::Owner& w0,
                                    const btCollisionObject* o1, physics_detail::Owner& w1, btCollisionDispatcher& d,
                                    uint32_t& hint);
  // `slotHint`: where the record of the broadphase pair's one collider
  // pair lay in the pair set last time, plus one (see PairSet::Find).
  // For a pair that is not Settled (the near phase has asked that first).
  void TouchTriggers(const btCollisionObject* o0, const btCollisionObject* o1, btCollisionDispatcher& d,
                     uint32_t& slotHint);
  // Whether the pair is one collider against one, neither moved since the
  // last step tested it: then its answer stands (the pair is seen again if
  // it was touching).
  bool Settled(const btCollisionObject& o0, physics_detail::Owner& w0, const btCollisionObject& o1,
               physics_detail::Owner& w1, uint32_t& slotHint);
  // The rest of TouchTriggers: every collider pair of the two objects.
  [[gnu::noinline]] void TouchParts(const btCollisionObject* o0, physics_detail::Owner& w0, const btCollisionObject* o1,
                                    physics_detail::Owner& w1, btCollisionDispatcher& d, uint32_t& slotHint);
  // Bullet's contact breaking threshold for a Bullet object's shape.
  static float BreakingThreshold(const btCollisionObject& o);
  // TouchTriggers for a broadphase pair of two round shapes, which it skips
  // while the answer is known: found apart at a measured gap (or touching at
  // a measured depth inside the limit), and moved relative to each other by
  // less than that since (a crowd riding in one container moves as one).
  void TouchTriggerPair(btBroadphasePair& pair, const btCollisionObject* o0, const btCollisionObject* o1,
                        btCollisionDispatcher& d, uint32_t& slotHint);
  // Its whole look, for every pair the quick answer at its top does not settle.
  [[gnu::noinline]] void TouchTriggerPairLooked(btBroadphasePair& pair, const btCollisionObject* o0,
                                                const btCollisionObject* o1, btCollisionDispatcher& d,
                                                uint32_t& slotHint);
  // Whether a pair's overlap is looked at when one side moved: Bullet
  // leaves pairs of two resting objects alone, and so does the world; a
  // resting kinematic body is not one of them (what it carries stays tested).
  static bool Tested(const btCollisionObject* o0, const btCollisionObject* o1, btCollisionDispatcher& d) {
    auto restingKinematic = [](const btCollisionObject* o) {
      return o->isKinematicObject() && o->getActivationState() == ISLAND_SLEEPING;
    };
    return d.needsCollision(o0, o1) || restingKinematic(o0) || restingKinematic(o1);
  }
  // Notes a point or an overlap of two colliders found in this step.
  void Touch(ColliderEntry& a, ColliderEntry& b, bool trigger, const ContactData* contact);
  void DeliverContacts();
  // Whether any component that hears a collider's events has this hook
  // (HookBits). The answer is kept on the entry until a component with a
  // contact hook joins a scene or a collider is placed anew (possibly on
  // another body); a component leaving can only make it say yes where
  // nobody is left, which the listeners taken when telling settle.
  uint64_t HeardStamp() const { return Scene::contactHookVersion() + placements; }
  unsigned HeardBits(ColliderEntry& e, uint64_t now) const { return e.heardAt == now ? e.heard : Recount(e, now); }
  unsigned Recount(ColliderEntry& e, uint64_t now) const;
  bool Hears(ColliderEntry& e, unsigned hook) const { return (HeardBits(e, HeardStamp()) & hook) != 0; }
  template <class Hook>
  void Tell(const Ref<Collider>& self, const Ref<Collider>& other, unsigned bit, Hook&& hook, const char* name);
  ColliderEntry* Live(uint32_t serial) const;
  void SendTrigger(ColliderEntry& a, ColliderEntry& b, unsigned bit, void (Component::*hook)(Collider&),
                   const char* name);
  void SendCollision(ColliderEntry& a, ColliderEntry& b, const ContactData* contacts, uint32_t count);

  // ---------------------------------------------------------------- queries (PhysicsQueries.cpp)
  std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask);
  bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask);
};

// How colliders, bodies and joints join and leave the running world.
struct PhysicsAccess {
  template <class T>
  static void Join(T& member) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Add(member);
  }
  template <class T>
  static void Leave(T& member) {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Remove(member);
  }
};

}  // namespace sd
