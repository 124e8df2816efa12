// Colliders: their shapes, where they sit in Bullet (an own object, or a
// child of their body's compound) and the sync that keeps them current.
#include <algorithm>
#include <bit>
#include <cmath>
#include <typeinfo>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

using namespace physics_detail;

namespace {

Vec3 AbsScale(Vec3 s) { return {std::abs(s.x), std::abs(s.y), std::abs(s.z)}; }

ShapeKey KeyOf(const Collider& c, Vec3 scale) {
  ShapeKey k;
  k.kind = static_cast<int>(c.shape());
  k.scale = scale;
  switch (c.shape()) {
    case ColliderShape::Box: k.dims = static_cast<const BoxCollider&>(c).size(); break;
    case ColliderShape::Sphere: k.dims = {static_cast<const SphereCollider&>(c).radius(), 0, 0}; break;
    case ColliderShape::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      k.dims = {cap.radius(), cap.height(), static_cast<float>(cap.direction())};
      break;
    }
  }
  return k;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k) {
  const Vec3 s = AbsScale(k.scale);
  switch (static_cast<ColliderShape>(k.kind)) {
    case ColliderShape::Box: {
      const Vec3 half = AbsScale(k.dims) * s * 0.5f;
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; a thin box needs a thin margin.
      const float smallest = std::min({half.x, half.y, half.z});
      box->setMargin(std::max(0.0f, std::min(0.04f, smallest * 0.25f)));
      return box;
    }
    case ColliderShape::Sphere: return std::make_unique<btSphereShape>(std::abs(k.dims.x) * std::max({s.x, s.y, s.z}));
    case ColliderShape::Capsule: {
      const int axis = std::clamp(static_cast<int>(k.dims.z), 0, 2);
      const float along = s[axis];
      const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float r = std::abs(k.dims.x) * across;
      const float cyl = std::max(0.0f, std::abs(k.dims.y) * along - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
  }
  return std::make_unique<btSphereShape>(0.5f);
}

// Whether the collider's shape fields differ from what was built (the scale
// is compared separately, only when the transform moved).
bool ShapeFieldsChanged(const Collider& c, const ShapeKey& k) {
  switch (static_cast<ColliderShape>(k.kind)) {
    case ColliderShape::Box:
      return c.shape() != ColliderShape::Box || static_cast<const BoxCollider&>(c).size() != k.dims;
    case ColliderShape::Sphere:
      return c.shape() != ColliderShape::Sphere || static_cast<const SphereCollider&>(c).radius() != k.dims.x;
    case ColliderShape::Capsule: {
      if (c.shape() != ColliderShape::Capsule) return true;
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      return cap.radius() != k.dims.x || cap.height() != k.dims.y || static_cast<float>(cap.direction()) != k.dims.z;
    }
  }
  return true;
}

const ShapeKey kNoShape{};

// Equal keys hash alike: 0 and -0 compare equal, so they hash as 0.
size_t HashFloat(float f, size_t h) {
  const uint32_t bits = f == 0 ? 0u : std::bit_cast<uint32_t>(f);
  return (h ^ bits) * 0x100000001b3ull;
}

// The collider entry watching `t`, if its watcher is one. The entry type is
// final, so comparing the dynamic type is enough (and far cheaper than a
// dynamic_cast, which a whole field of colliders leaving pays per collider).
ColliderEntry* WatchingEntry(const Transform& t) {
  Transform::MoveWatch* w = t.moveWatch();
  return w && typeid(*w) == typeid(ColliderEntry) ? static_cast<ColliderEntry*>(w) : nullptr;
}

}  // namespace

BodyEntry* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  // Only objects known to carry a body in the world are searched.
  if (bodyObjects.empty()) return nullptr;
  for (const GameObject* o = &c.gameObject(); o; o = o->parent()) {
    if (!bodyObjects.contains(o)) continue;
    for (const auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->entry_) return rb->entry_;
  }
  return nullptr;
}

size_t physics_detail::ShapeKeyHash::operator()(const ShapeKey& k) const {
  size_t h = 0xcbf29ce484222325ull ^ static_cast<size_t>(k.kind);
  for (int i = 0; i < 3; ++i) h = HashFloat(k.dims[i], h);
  for (int i = 0; i < 3; ++i) h = HashFloat(k.scale[i], h);
  return h;
}

const ShapeKey& ColliderEntry::key() const { return shape ? shape->key : kNoShape; }

void ColliderEntry::Moved() {
  if (!movedQueued) impl->QueueMoved(*this);
}

SharedShape* PhysicsWorld::Impl::AcquireShape(const ShapeKey& k) {
  auto [it, made] = shapes.try_emplace(k);
  SharedShape& s = it->second;
  // A key that never equals itself (a NaN size) cannot be found again: it
  // is built afresh each time and freed with its last user, as any other.
  if (made || !s.bt) {
    s.key = k;
    s.bt = MakeShape(k);
    s.breaking = static_cast<float>(s.bt->getContactBreakingThreshold(gContactBreakingThreshold));
  }
  ++s.users;
  return &s;
}

void PhysicsWorld::Impl::ReleaseShape(SharedShape*& s) {
  if (!s) return;
  if (--s->users == 0) {
    auto it = shapes.find(s->key);
    if (it == shapes.end() || &it->second != s)  // a key that never equals itself
      for (it = shapes.begin(); it != shapes.end() && &it->second != s; ++it) {
      }
    if (it != shapes.end()) shapes.erase(it);
  }
  s = nullptr;
}

void PhysicsWorld::Impl::QueueMoved(ColliderEntry& e) {
  e.movedQueued = true;
  e.movedSlot = static_cast<uint32_t>(moved.size());
  moved.push_back(&e);
}

void PhysicsWorld::Impl::QueueChanged(ColliderEntry& e) {
  if (e.changedQueued) return;
  e.changedQueued = true;
  e.changedSlot = static_cast<uint32_t>(changed.size());
  changed.push_back(&e);
}

void PhysicsWorld::Impl::Dequeue(ColliderEntry& e) {
  if (e.changedQueued) changed[e.changedSlot] = nullptr;
  e.changedQueued = false;
}

// The first collider of a transform watches it for all of them; the others
// follow it in the order they came.
void PhysicsWorld::Impl::Watch(ColliderEntry& e) {
  Transform& t = e.collider->transform();
  ColliderEntry* head = WatchingEntry(t);
  if (!head || head->impl != this) {
    e.nextOnTransform = nullptr;
    t.SetMoveWatch(&e);
    return;
  }
  ColliderEntry* last = head;
  while (last->nextOnTransform) last = last->nextOnTransform;
  last->nextOnTransform = &e;
  e.nextOnTransform = nullptr;
}

void PhysicsWorld::Impl::Unwatch(ColliderEntry& e) {
  Transform& t = e.collider->transform();
  ColliderEntry* head = WatchingEntry(t);
  if (head == &e) {
    ColliderEntry* next = e.nextOnTransform;
    t.SetMoveWatch(next);
    // The next one takes over its place in the queue of moved transforms.
    if (e.movedQueued) {
      moved[e.movedSlot] = next;
      if (next) {
        next->movedQueued = true;
        next->movedSlot = e.movedSlot;
      }
    }
  } else if (head && head->impl == this) {
    for (ColliderEntry* p = head; p->nextOnTransform; p = p->nextOnTransform)
      if (p->nextOnTransform == &e) {
        p->nextOnTransform = e.nextOnTransform;
        break;
      }
  }
  e.nextOnTransform = nullptr;
  e.movedQueued = false;
}

bool PhysicsWorld::Impl::FieldsChanged(const ColliderEntry& e) {
  const Collider& c = *e.collider;
  if (e.rehome || c.isTrigger() != e.trigger || c.center() != e.center || c.friction() != e.friction ||
      c.bounciness() != e.bounciness)
    return true;
  // A collider's kind never changes: the shape it was built with says which fields to compare.
  return ShapeFieldsChanged(c, e.key());
}

void PhysicsWorld::Impl::Place(ColliderEntry& e) {
  Collider& c = *e.collider;
  const Transform& t = c.transform();
  e.trigger = c.isTrigger();
  e.layer = c.gameObject().layer();
  e.center = c.center();
  e.friction = c.friction();
  e.bounciness = c.bounciness();
  const ShapeKey k = KeyOf(c, t.lossyScale());
  if (!e.shape || !(k == e.shape->key)) {
    SharedShape* old = e.shape;
    e.shape = AcquireShape(k);
    ReleaseShape(old);  // after: the same key must not be freed and built again
  }
  const btTransform pose = ColliderPose(c);
  if (e.body && !e.trigger) {
    // A solid of a body is a child of its compound; an own object left from
    // when it stood alone (static, or a trigger) goes, or its moves would be
    // taken for the object's and never reach the compound.
    e.own.reset();
    e.body->solids.push_back(&e);
    e.body->compoundDirty = true;
  } else {
    if (!e.own) e.own = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *e.own;
    obj.setCollisionShape(e.shape->bt.get());
    obj.setUserPointer(static_cast<Owner*>(&e));
    int flags =
        obj.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj.setCollisionFlags(flags);
    obj.setWorldTransform(pose);
    obj.setInterpolationWorldTransform(pose);
    obj.setFriction(e.friction);
    obj.setRestitution(e.bounciness);
    // Static colliders sleep: Bullet then skips them unless something awake meets them.
    obj.forceActivationState(e.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    if (e.body)
      world.addCollisionObject(&obj, -1, -1);
    else
      AddStatic(obj);
  }
  if (e.body) e.body->members.push_back(&e);
  ++placements;  // it may hear through another body now
  e.stamp = CleanStamp(t);
  e.posedAt = steps;
  if (e.body) e.body->partsPosedAt = steps;
  e.placed = true;
}

void PhysicsWorld::Impl::AddStatic(btCollisionObject& obj) {
  btVector3 lo, hi;
  obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
  obj.setBroadphaseHandle(
      broadphase.createProxy(lo, hi, obj.getCollisionShape()->getShapeType(), &obj, -1, -1, &dispatcher));
}

void PhysicsWorld::Impl::RemoveStatic(btCollisionObject& obj) {
  btBroadphaseProxy* proxy = obj.getBroadphaseHandle();
  broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
  broadphase.destroyProxy(proxy, &dispatcher);
  obj.setBroadphaseHandle(nullptr);
}

void PhysicsWorld::Impl::Unplace(ColliderEntry& e) {
  if (!e.placed) return;
  if (e.own && e.own->getBroadphaseHandle()) {
    if (!e.body && !e.trigger) WakeTouching(e.own.get());  // what it held up falls
    if (e.own->getWorldArrayIndex() >= 0)
      world.removeCollisionObject(e.own.get());
    else
      RemoveStatic(*e.own);
  }
  if (BodyEntry* b = e.body) {
    std::erase(b->members, &e);
    if (std::find(b->solids.begin(), b->solids.end(), &e) != b->solids.end()) {
      std::erase(b->solids, &e);
      // The compound must not keep a shape that may be freed before it is rebuilt.
      // (A shape shared with another of its solids takes that child out too; the
      // rebuild puts it back.)
      if (b->compound && e.shape) b->compound->removeChildShape(e.shape->bt.get());
      b->compoundDirty = true;
      b->breaking = -1;
    }
  }
  e.childIndex = -1;
  e.placed = false;
}

bool physics_detail::TrackedBounds(const btCollisionObject& o, btVector3& lo, btVector3& hi) {
  if (o.getInternalType() == btCollisionObject::CO_RIGID_BODY && !o.isStaticOrKinematicObject()) return false;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  lo -= margin;
  hi += margin;
  // Bounds well inside Bullet's limit for a moving object (a squared
  // diagonal of 1e12) are taken; near or past it, Bullet decides.
  constexpr btScalar kSure = 1e5f;
  const btVector3 size = hi - lo;
  return o.isStaticObject() || (size.x() < kSure && size.y() < kSure && size.z() < kSure);
}

void PhysicsWorld::Impl::RefreshBounds(btCollisionObject& o) {
  btVector3 lo, hi;
  if (TrackedBounds(o, lo, hi))
    broadphase.Broadphase::setAabb(o.getBroadphaseHandle(), lo, hi, world.getDispatcher());
  else
    world.updateSingleAabb(&o);
}

void PhysicsWorld::Impl::UpdatePose(ColliderEntry& e) {
  const Collider& c = *e.collider;
  if (e.own) {
    if (!e.body && !e.trigger) WakeTouching(e.own.get());  // what rests on it follows
    e.own->setWorldTransform(ColliderPose(c));
    if (e.own->getBroadphaseHandle()) RefreshBounds(*e.own);
  } else if (BodyEntry* b = e.body) {
    // Until the compound is rebuilt it has no child for it; the rebuild places it.
    if (b->compound && e.childIndex >= 0 && e.childIndex < b->compound->getNumChildShapes() && !FixedOnBody(e, *b)) {
      const btTransform rel = b->ToCentre(BodyPose(*b->rb)).inverse() * ColliderPose(c);
      if (!NearlySame(rel, b->compound->getChildTransform(e.childIndex))) {
        b->compound->updateChildTransform(e.childIndex, rel, true);
        b->breaking = -1;  // the compound's bounds moved
        if (b->inWorld) RefreshBounds(*b->body);
      }
    }
  }
  e.stamp = CleanStamp(c.transform());
  e.posedAt = steps;
  if (e.body) e.body->partsPosedAt = steps;
}

bool PhysicsWorld::Impl::FixedOnBody(const ColliderEntry& e, const BodyEntry& b) {
  // A solid on the body's own object moves with it: its place in the body
  // follows from its centre and the object's scale, and a change of either
  // rebuilds the compound. Working it out again from the two world poses
  // would only add rounding, which far from the origin passes for a move.
  // (Under a parent scaled unevenly, anywhere up the chain, an off-centre
  // solid shifts in the body as the body turns, so that one is worked out.)
  const Transform& t = e.collider->transform();
  if (&t != &b.rb->transform()) return false;
  if (e.center == Vec3(0)) return true;
  for (const Transform* p = t.parent(); p; p = p->parent()) {
    const Vec3 s = p->localScale();
    if (s.x != s.y || s.y != s.z) return false;
  }
  return true;
}

void PhysicsWorld::Impl::NewSerial(ColliderEntry& e) {
  bySerial.erase(e.serial);
  e.serial = nextSerial++;
  e.collider->serial_ = e.serial;
  bySerial[e.serial] = &e;
}

void PhysicsWorld::Impl::EndPairs(uint32_t serial) {
  pairs.End(serial);
  ++departures;
}

void PhysicsWorld::Impl::SyncCollider(ColliderEntry& e) {
  Collider& c = *e.collider;
  const Transform& t = c.transform();
  const bool moved = t.changeStamp() != e.stamp;
  // A moved collider may have a new parent, and so a new body.
  if (moved && e.homedVersion != GameObject::hierarchyVersion()) e.rehome = true;
  if (e.rehome || !e.placed) {
    e.rehome = false;
    e.homedVersion = GameObject::hierarchyVersion();
    BodyEntry* home = FindBody(c);
    if (home != e.body || !e.placed) {
      Unplace(e);
      e.body = home;
      Place(e);
      return;
    }
  }
  if (c.isTrigger() != e.trigger) {
    // A trigger that turns solid (or back) starts over: its pairs end
    // without exits and are found afresh on the next step.
    EndPairs(e.serial);
    NewSerial(e);
    Unplace(e);
    Place(e);
    return;
  }
  // Shape, centre, scale or layer changed: build anew (the broadphase
  // pairs were also filtered by the old layer).
  if (ShapeFieldsChanged(c, e.key()) || c.center() != e.center || c.gameObject().layer() != e.layer ||
      (moved && rescaled && t.lossyScale() != e.key().scale)) {
    Unplace(e);
    Place(e);
    return;
  }
  if (c.friction() != e.friction || c.bounciness() != e.bounciness) {
    e.friction = c.friction();
    e.bounciness = c.bounciness();
    if (e.own) {
      e.own->setFriction(e.friction);
      e.own->setRestitution(e.bounciness);
    } else if (e.body) {
      e.body->compoundDirty = true;
    }
  }
  if (moved) UpdatePose(e);
}

}  // namespace sd
