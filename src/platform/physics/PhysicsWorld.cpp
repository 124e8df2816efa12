// The physics world as an engine system: scene settings, the public calls,
// and colliders, bodies and joints joining and leaving. The work itself is
// in the files listed in PhysicsInternal.h.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include <sys/mman.h>

#include <nlohmann/json.hpp>

#include "platform/Engine.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

namespace {
constexpr double kMaxGravity = 10000;  // units per second squared, on each axis

// Bullet makes three kinds of small blocks by the thousand for a field of
// colliders: collision objects, broadphase proxies and tree nodes. From
// malloc each pays an 8-byte header (a tenth of a tree node); these come
// from runs of one size each instead, cut from one reserved range of
// addresses, so that a block given back is known as one of them by where it
// lies, and its size by its run. Their types need no more than 8-byte
// alignment in this build of Bullet (the blocks keep that); if a build
// aligns them wider, or the range cannot be reserved, everything comes
// from malloc. Runs are kept for the process, as the object pools' chunks.
class SmallBulletBlocks {
 public:
  static constexpr size_t kSizes[] = {sizeof(btCollisionObject), sizeof(btDbvtProxy), sizeof(btDbvtNode)};
  static constexpr bool kNarrow = alignof(btVector3) <= 8 && alignof(btCollisionObject) <= 8 &&
                                  alignof(btDbvtProxy) <= 8 && alignof(btDbvtNode) <= 8;

  // A block of one of its sizes, or null (another size, or no room left).
  void* Allocate(size_t size) {
    const int k = ClassOf(size);
    if (k < 0) return nullptr;
    std::lock_guard lock(mutex_);
    if (!Ready()) return nullptr;
    Class& c = classes_[k];
    if (c.free) {
      FreeBlock* b = c.free;
      c.free = b->next;
      return b;
    }
    if (static_cast<size_t>(c.end - c.next) < size) {
      if (used_ + kRun > kRange) return nullptr;
      c.next = base_.load(std::memory_order_relaxed) + used_;
      c.end = c.next + kRun;
      used_ += kRun;
#if defined(MADV_POPULATE_WRITE)
      (void)madvise(c.next, kRun, MADV_POPULATE_WRITE);  // a hint, as for the object pools
#endif
      runClass_[(c.next - base_.load(std::memory_order_relaxed)) / kRun] = static_cast<uint8_t>(k);
    }
    void* out = c.next;
    c.next += size;
    return out;
  }

  // Takes back one of its blocks; false for any other pointer.
  bool Free(void* p) {
    char* at = static_cast<char*>(p);
    char* const base = base_.load(std::memory_order_acquire);  // set once, before any of its blocks exists
    if (!base || at < base || at >= base + kRange) return false;
    std::lock_guard lock(mutex_);
    Class& c = classes_[runClass_[(at - base) / kRun]];
    c.free = new (p) FreeBlock{c.free};
    return true;
  }

 private:
  static constexpr size_t kRun = 16 * 1024;            // small, so that a level of a few colliders takes little
  static constexpr size_t kRange = size_t(256) << 20;  // addresses only: pages are taken as runs are cut
  struct FreeBlock {
    FreeBlock* next;
  };
  struct Class {
    FreeBlock* free = nullptr;
    char* next = nullptr;
    char* end = nullptr;
  };

  static int ClassOf(size_t size) {
    if constexpr (!kNarrow) return -1;
    for (int k = 0; k < 3; ++k)
      if (size == kSizes[k]) return k;
    return -1;
  }
  bool Ready() {
    if (tried_) return base_.load(std::memory_order_relaxed) != nullptr;
    tried_ = true;
    if (!pool::Pooling()) return false;  // under the address sanitizer: malloc, which checks
    void* r = mmap(nullptr, kRange, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (r == MAP_FAILED) return false;
    base_.store(static_cast<char*>(r), std::memory_order_release);
    return true;
  }

  std::mutex mutex_;
  std::atomic<char*> base_{nullptr};
  size_t used_ = 0;
  bool tried_ = false;
  Class classes_[3];
  uint8_t runClass_[kRange / kRun] = {};
};

SmallBulletBlocks& SmallBlocks() {
  static SmallBulletBlocks* blocks = new SmallBulletBlocks;  // never destroyed: Bullet may free at exit
  return *blocks;
}

// Bullet's own aligned allocator pads every block by the alignment plus a
// pointer (24 bytes for its usual 16), which for a field of thousands of
// small colliders is an eighth of their collision objects, proxies and tree
// nodes. malloc already aligns to 16, so only wider alignments are asked for.
void* BulletAlloc(size_t size, int alignment) {
  const size_t a = alignment > 0 ? static_cast<size_t>(alignment) : 1;
  if (a <= 16)
    if (void* p = SmallBlocks().Allocate(size)) return p;
  if (a <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void BulletFree(void* p) {
  if (p && !SmallBlocks().Free(p)) std::free(p);
}

// Before Bullet allocates anything: a block must be freed by the allocator
// that made it, so the switch happens once, when the first world is made.
bool UseCompactBulletAllocations() {
  static const bool once = [] {
    btAlignedAllocSetCustomAligned(&BulletAlloc, &BulletFree);
    return true;
  }();
  return once;
}
}  // namespace

PhysicsWorld::Impl::Impl() {
  filter.impl = this;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&Impl::NearCallback);
  // Static colliders have their bounds refreshed when they move, not every step.
  world.setForceUpdateAllAabbs(false);
  world.setGravity(ToBt(gravity));
  for (auto& m : layerMatrix) m = ~0u;
}

PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) {
    Unbuild(*j);
    j->joint->entry_ = nullptr;
  }
  for (auto& e : colliders) {
    if (e->own && e->own->getBroadphaseHandle()) {
      if (e->own->getWorldArrayIndex() >= 0)
        world.removeCollisionObject(e->own.get());
      else
        RemoveStatic(*e->own);
    }
    if (e->collider->transform().moveWatch() == e.get()) e->collider->transform().SetMoveWatch(nullptr);
    e->collider->entry_ = nullptr;
    e->collider->serial_ = 0;
  }
  for (auto& b : bodies) {
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->rb->entry_ = nullptr;
  }
  joints.clear();
  colliders.clear();
  bodies.clear();
}

// ------------------------------------------------------------------ system

PhysicsWorld::PhysicsWorld() : impl_((UseCompactBulletAllocations(), std::make_unique<Impl>())) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Current() {
  Engine* e = Engine::CurrentOrNull();
  return e ? e->Find<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::OnSceneSettings(const Json& settings) {
  const char* file = "scene settings";
  if (settings.contains("gravity")) {
    const Json& g = settings["gravity"];
    if (!g.is_array() || g.size() != 3 || !g[0].is_number() || !g[1].is_number() || !g[2].is_number())
      throw LoadError(file, "/settings/gravity", "expected [x, y, z]");
    // Bullet takes any float, but a huge gravity flings every body out of the
    // world's range within a step and makes its broadphase useless.
    for (int i = 0; i < 3; ++i)
      if (!(std::fabs(g[i].get<double>()) <= kMaxGravity))
        throw LoadError(file, "/settings/gravity/" + std::to_string(i),
                        "gravity is at most " + std::to_string(int(kMaxGravity)) + " on an axis");
    SetGravity(Vec3(g[0].get<float>(), g[1].get<float>(), g[2].get<float>()));
  }
  for (auto& m : impl_->layerMatrix) m = ~0u;
  if (!settings.contains("layerCollisions")) return;
  const Json& list = settings["layerCollisions"];
  if (!list.is_array())
    throw LoadError(file, "/settings/layerCollisions", "expected a list of [layer, layer, collide]");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    const std::string at = "/settings/layerCollisions/" + std::to_string(i);
    if (!e.is_array() || e.size() != 3 || !e[0].is_number_integer() || !e[1].is_number_integer() || !e[2].is_boolean())
      throw LoadError(file, at, "expected [layer, layer, collide], such as [8, 9, false]");
    const int a = e[0].get<int>(), b = e[1].get<int>();
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) throw LoadError(file, at, "a layer is 0 to 31");
    impl_->SetLayersCollide(a, b, e[2].get<bool>());
  }
}

void PhysicsWorld::OnFixedStep(float step) { impl_->Step(step); }
void PhysicsWorld::Step(float step) { impl_->Step(step); }
void PhysicsWorld::SyncTransforms() { impl_->Sync(); }

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
  return impl_->RaycastAll(origin, direction, maxDistance, mask);
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask mask) {
  hit = RaycastHit{};
  std::vector<RaycastHit> hits = impl_->RaycastAll(origin, direction, maxDistance, mask);
  if (hits.empty()) return false;
  hit = *std::min_element(hits.begin(), hits.end(),
                          [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
  return true;
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                              LayerMask mask) {
  return impl_->SphereCast(origin, radius, direction, hit, maxDistance, mask);
}

Vec3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::SetGravity(Vec3 g) { impl_->SetGravity(g); }
bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (impl_->layerMatrix[a] >> b) & 1u;
}
void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) { impl_->SetLayersCollide(a, b, collide); }

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::jointCount() const { return impl_->builtJoints; }
size_t PhysicsWorld::pairCount() const { return impl_->pairs.size(); }
size_t PhysicsWorld::shapeCount() const { return impl_->shapes.size(); }
size_t PhysicsWorld::syncedCount() const { return impl_->synced; }

void PhysicsWorld::Add(Collider& c) {
  if (c.entry_) return;
  auto e = std::make_unique<ColliderEntry>();
  e->impl = impl_.get();
  e->collider = &c;
  ColliderEntry& ref = impl_->colliders.Add(std::move(e));
  impl_->NewSerial(ref);
  impl_->Watch(ref);
  impl_->QueueChanged(ref);  // built at the next sync
  c.entry_ = &ref;
}

void PhysicsWorld::Remove(Collider& c) {
  ColliderEntry* e = c.entry_;
  if (!e) return;
  // Leaving the world ends the collider's pairs without exit events.
  impl_->EndPairs(e->serial);
  impl_->Unplace(*e);
  impl_->bySerial.erase(e->serial);
  impl_->Unwatch(*e);
  impl_->Dequeue(*e);
  impl_->ReleaseShape(e->shape);
  c.entry_ = nullptr;
  c.serial_ = 0;
  impl_->colliders.Remove(*e);
}

void PhysicsWorld::Add(Rigidbody& rb) {
  if (rb.entry_) return;
  auto b = std::make_unique<BodyEntry>();
  b->rb = &rb;
  b->transform = &rb.transform();
  rb.entry_ = &impl_->bodies.Add(std::move(b));
  ++impl_->unbuiltBodies;
  ++impl_->bodyObjects[&rb.gameObject()];
  ++impl_->bodiesVersion;
  // Colliders at and below the body now belong to it.
  for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true))
    if (ColliderEntry* e = c->entry_) {
      e->rehome = true;
      impl_->QueueChanged(*e);
    }
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  BodyEntry* b = rb.entry_;
  if (!b) return;
  for (auto& j : impl_->joints)
    if (j->a == b || j->b == b) impl_->Unbuild(*j);
  const std::vector<ColliderEntry*> members = b->members;
  for (ColliderEntry* m : members) {
    impl_->Unplace(*m);
    m->body = nullptr;
    m->rehome = true;
    impl_->QueueChanged(*m);
  }
  if (b->inWorld) impl_->RemoveBody(*b);
  if (!b->body) --impl_->unbuiltBodies;
  if (b->jointed) std::erase(impl_->jointedBodies, b);
  rb.entry_ = nullptr;
  if (auto it = impl_->bodyObjects.find(&rb.gameObject()); it != impl_->bodyObjects.end() && --it->second == 0)
    impl_->bodyObjects.erase(it);
  impl_->bodies.Remove(*b);
  ++impl_->bodiesVersion;
}

void PhysicsWorld::Add(Joint& j) {
  if (j.entry_) return;
  auto e = std::make_unique<JointEntry>();
  e->joint = &j;
  j.entry_ = &impl_->joints.Add(std::move(e));
}

void PhysicsWorld::Remove(Joint& j) {
  JointEntry* e = j.entry_;
  if (!e) return;
  impl_->Unbuild(*e);
  j.entry_ = nullptr;
  impl_->joints.Remove(*e);
}

}  // namespace sd
