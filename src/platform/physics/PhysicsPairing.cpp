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
  btDbvtBroadphase::calculateOverlappingPairs(d);
  m_deferedcollide = onePass;
  changed = false;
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
