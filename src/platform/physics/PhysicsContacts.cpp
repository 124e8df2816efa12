// Contacts: the pairs touching after a step, compared with the step before,
// go out as enter, stay and exit events to the colliders' objects.
#include <algorithm>
#include <unordered_map>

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

// A pair that was not touching before must come at least this close to
// count as touching; once touching it lasts while Bullet keeps a contact
// point (within its contact breaking threshold), so resting contacts do not
// flicker.
constexpr float kEnterDistance = 1e-3f;

bool IsDynamic(const ColliderEntry& e) { return e.body && e.body->dynamic(); }

Vec3 VelocityAt(const ColliderEntry& e, const btVector3& point) {
  if (!e.body) return Vec3(0);
  const btRigidBody& body = *e.body->body;
  const btVector3 rel = point - body.getCenterOfMassPosition();
  return FromBt(e.body->preLinear + e.body->preAngular.cross(rel));
}

// One side of a broadphase pair as the colliders it stands for: an own
// object's collider, or each solid child of a body's compound, with their
// world poses.
// `posed`: whether its pose was set for this step (else it stands where the
// last step tested it).
template <class Each>
void ForEachCollider(const btCollisionObject* o, int64_t step, Each&& each) {
  auto* owner = static_cast<Owner*>(o->getUserPointer());
  if (!owner) return;
  if (owner->kind == Owner::kCollider) {
    auto* e = static_cast<ColliderEntry*>(owner);
    const bool posed = e->posedAt >= step || (e->body && e->body->posedAt >= step);
    each(*e, *o->getCollisionShape(), o->getWorldTransform(), posed);
    return;
  }
  auto* b = static_cast<BodyEntry*>(owner);
  const auto* compound = b->compound.get();
  if (!compound || o->getCollisionShape() != compound) return;
  const int n = std::min(compound->getNumChildShapes(), static_cast<int>(b->solids.size()));
  for (int i = 0; i < n; ++i) {
    ColliderEntry& e = *b->solids[size_t(i)];
    each(e, *compound->getChildShape(i), o->getWorldTransform() * compound->getChildTransform(i),
         b->posedAt >= step || e.posedAt >= step);
  }
}

}  // namespace

void PhysicsWorld::Impl::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!SideOf(o0).trigger && !SideOf(o1).trigger) {
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
    return;
  }
  if (pair.m_algorithm) {  // made before one side became a trigger
    pair.m_algorithm->~btCollisionAlgorithm();
    d.freeCollisionAlgorithm(pair.m_algorithm);
    pair.m_algorithm = nullptr;
  }
  // Bullet leaves pairs of two resting objects alone; so does the world.
  static_cast<Dispatcher&>(d).impl->TouchTriggers(o0, o1, d.needsCollision(o0, o1));
}

void PhysicsWorld::Impl::TouchTriggers(const btCollisionObject* o0, const btCollisionObject* o1, bool tested) {
  // A touching pair stays while it is within Bullet's contact breaking
  // threshold of the two objects, as a contact point would; a new pair must
  // come within kEnterDistance.
  float keep = -1;  // worked out for the first pair that needs it
  auto keepOf = [&] {
    if (keep < 0)
      keep =
          static_cast<float>(std::min(o0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                                      o1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold)));
    return keep;
  };
  ForEachCollider(o0, steps, [&](ColliderEntry& a, const btCollisionShape& sa, const btTransform& pa, bool posedA) {
    ForEachCollider(o1, steps, [&](ColliderEntry& b, const btCollisionShape& sb, const btTransform& pb, bool posedB) {
      if (&a == &b || (!a.trigger && !b.trigger)) return;
      if (!LayerBitsMeet(1u << a.layer, 1u << b.layer)) return;
      const bool known = pairs.count(PairKey(a.serial, b.serial)) != 0;
      // Neither moved since the last step tested them: the answer stands.
      if (!tested || (!posedA && !posedB)) {
        if (known) touches.push_back({&a, &b});
        return;
      }
      if (ShapeGap(sa, pa, sb, pb) <= (known ? keepOf() : kEnterDistance)) touches.push_back({&a, &b});
    });
  });
}

void PhysicsWorld::Impl::DeliverContacts() {
  std::unordered_map<uint64_t, Pair> current;
  current.reserve(pairs.size() + 8);
  std::vector<Enter> enters;
  std::unordered_map<uint64_t, size_t> enterIndex;
  std::vector<Pair> stays;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int p = 0; p < np; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      ColliderEntry* a = Resolve(o0, pt.m_index0);
      ColliderEntry* b = Resolve(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      if (!LayerBitsMeet(1u << a->layer, 1u << b->layer)) continue;
      const bool trigger = a->trigger || b->trigger;
      if (!trigger && !IsDynamic(*a) && !IsDynamic(*b)) continue;
      const uint64_t key = PairKey(a->serial, b->serial);
      const ContactData contact{pt.getPositionWorldOnA(), pt.getPositionWorldOnB(), pt.m_normalWorldOnB,
                                static_cast<float>(pt.getDistance())};
      if (auto it = current.find(key); it != current.end()) {
        if (auto ei = enterIndex.find(key); ei != enterIndex.end() && !trigger) {
          Enter& en = enters[ei->second];
          if (en.pair.a == a->serial) en.contacts.push_back(contact);
        }
        continue;
      }
      const bool known = pairs.count(key) != 0;
      if (!known && contact.distance > kEnterDistance) continue;
      const Pair pr{a->serial, b->serial, trigger};
      current.emplace(key, pr);
      if (!known) {
        enterIndex[key] = enters.size();
        enters.push_back({key, pr, {}});
        if (!trigger) enters.back().contacts.push_back(contact);
      } else if (trigger) {
        stays.push_back(pr);
      }
    }
  }
  for (const Touch& t : touches) {
    if (!Live(t.a->serial) || !Live(t.b->serial)) continue;
    const uint64_t key = PairKey(t.a->serial, t.b->serial);
    if (current.count(key)) continue;
    const Pair pr{t.a->serial, t.b->serial, true};
    current.emplace(key, pr);
    if (!pairs.count(key))
      enters.push_back({key, pr, {}});
    else
      stays.push_back(pr);
  }
  std::vector<std::pair<uint64_t, Pair>> exits;
  for (const auto& [key, pr] : pairs)
    if (pr.trigger && !current.count(key)) exits.emplace_back(key, pr);
  std::sort(exits.begin(), exits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  pairs = std::move(current);

  // Every enter of the step goes out before any exit, so that handing over
  // between two touching volumes never reads as having left both.
  for (Enter& en : enters) {
    if (!pairs.count(en.key)) continue;  // ended by an earlier handler
    if (en.pair.trigger)
      SendTrigger(en.pair, &Component::OnTriggerEnter, "OnTriggerEnter");
    else
      SendCollision(en);
  }
  for (const Pair& pr : stays)
    if (pairs.count(PairKey(pr.a, pr.b))) SendTrigger(pr, &Component::OnTriggerStay, "OnTriggerStay");
  for (const auto& [key, pr] : exits)
    if (!pairs.count(key)) SendTrigger(pr, &Component::OnTriggerExit, "OnTriggerExit");
}

ColliderEntry* PhysicsWorld::Impl::Live(uint32_t serial) const {
  auto it = bySerial.find(serial);
  return it == bySerial.end() ? nullptr : it->second;
}

// Everything on the collider's object hears it, and the body's object too
// when the body sits higher up. The listeners are taken first, so handlers
// that add or remove components do not upset the round.
template <class Hook>
void PhysicsWorld::Impl::Tell(const Ref<Collider>& self, const Ref<Collider>& other, Hook&& hook, const char* name) {
  Collider* s = self.get();
  if (!s) return;
  std::vector<Ref<Component>> nested;
  std::vector<Ref<Component>>& out = telling ? nested : listeners;
  out.clear();
  const GameObject& obj = s->gameObject();
  for (const auto& comp : obj.components()) out.emplace_back(comp.get());
  const ColliderEntry* e = s->entry_;
  Rigidbody* rb = e ? (e->body ? e->body->rb : nullptr) : s->attachedRigidbody();
  if (rb && &rb->gameObject() != &obj)
    for (const auto& comp : rb->gameObject().components()) out.emplace_back(comp.get());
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

void PhysicsWorld::Impl::SendTrigger(const Pair& pr, void (Component::*hook)(Collider&), const char* name) {
  ColliderEntry* a = Live(pr.a);
  ColliderEntry* b = Live(pr.b);
  if (!a || !b) return;  // one of them left the world in an earlier handler: no event
  const Ref<Collider> ra(a->collider), rb(b->collider);
  auto call = [hook](Component& c, Collider& other) { (c.*hook)(other); };
  Tell(ra, rb, call, name);
  Tell(rb, ra, call, name);
}

void PhysicsWorld::Impl::SendCollision(const Enter& en) {
  ColliderEntry* a = Live(en.pair.a);
  ColliderEntry* b = Live(en.pair.b);
  if (!a || !b) return;
  const Ref<Collider> ra(a->collider), rb(b->collider);
  auto make = [&](bool forA) {
    Collision col;
    const ColliderEntry& self = forA ? *a : *b;
    const ColliderEntry& other = forA ? *b : *a;
    col.collider = other.collider;
    col.rigidbody = other.body ? other.body->rb : nullptr;
    for (const ContactData& cd : en.contacts) {
      ContactPoint p;
      p.point = FromBt((cd.onA + cd.onB) * 0.5f);
      p.normal = FromBt(forA ? cd.normalOnB : -cd.normalOnB);
      p.separation = cd.distance;
      p.thisCollider = self.collider;
      p.otherCollider = other.collider;
      col.contacts.push_back(p);
    }
    const btVector3 at = en.contacts.empty() ? btVector3(0, 0, 0) : (en.contacts[0].onA + en.contacts[0].onB) * 0.5f;
    col.relativeVelocity = VelocityAt(other, at) - VelocityAt(self, at);
    return col;
  };
  Collision forA = make(true), forB = make(false);
  Tell(
      ra, rb, [&](Component& c, Collider&) { c.OnCollisionEnter(forA); }, "OnCollisionEnter");
  Tell(
      rb, ra, [&](Component& c, Collider&) { c.OnCollisionEnter(forB); }, "OnCollisionEnter");
}

}  // namespace sd
