/*
 * Forwards the static physics calls to whichever PhysicsWorld is current, and turns JSON into
 * layer masks. Each call looks the world up afresh and keeps nothing between calls, so without a
 * world queries come back empty and setters do nothing. The Ray overloads unpack the ray and go
 * through the origin-and-direction ones, which alone talk to the world. The accessors on hits and
 * collisions all go through the collider reference.
 */
#include "platform/physics/Physics.h"

#include <nlohmann/json.hpp>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace sd {

void LoadValue(LayerMask& mask, const Json& j, LoadContext& ctx) {
  if (j.is_number_integer()) {
    const long long v = j.get<long long>();
    // Both signed and unsigned spellings of the 32 bits are accepted: -1 and 4294967295 each end
    // up as the mask with every bit set.
    if (v < INT32_MIN || v > UINT32_MAX) ctx.Fail("a layer mask is a 32-bit number");
    mask.value = static_cast<int>(static_cast<uint32_t>(v));
    return;
  }
  if (j.is_array()) {
    // Layers are or-ed together, so [8, 9] gives 256 + 512 = 768, a repeated layer changes nothing
    // and an empty list gives 0, a mask with no layers.
    uint32_t bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      PathScope s(ctx, i);
      if (!j[i].is_number_integer()) ctx.Fail("expected a layer number");
      const int layer = j[i].get<int>();
      if (layer < 0 || layer >= kLayerCount) ctx.Fail("a layer is 0 to 31");
      // The unsigned 1 keeps the shift well defined for layer 31, the top bit.
      bits |= 1u << layer;
    }
    mask.value = static_cast<int>(bits);
    return;
  }
  ctx.Fail("expected a layer mask: a number, or a list of layer numbers such as [8, 9]");
}

GameObject* Collision::gameObject() const {
  // The reference is read on every call, and a null collider gives null rather than a dereference.
  Collider* c = collider.get();
  return c ? &c->gameObject() : nullptr;
}

Transform* Collision::transform() const {
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
  Collider* c = collider.get();
  return c ? &c->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider.get();
  return c ? c->attachedRigidbody() : nullptr;
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, LayerMask layerMask) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->RaycastAll(origin, direction, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, LayerMask layerMask) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  // Cleared before the world is looked up, so a hit reused from an earlier query does not keep its
  // old collider when no world is running.
  hit = RaycastHit{};
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance,
                         LayerMask layerMask) {
  // Cleared first for the same reason as in Raycast.
  hit = RaycastHit{};
  PhysicsWorld* w = PhysicsWorld::Current();
  return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, LayerMask layerMask) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask);
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  // Without a world this is a fixed default, whatever was passed to SetGravity before, since that
  // call is dropped then.
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(Vec3 g) {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // The world stores whether layers meet, the opposite of ignoring, hence the negation here and in
  // the getter.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SetLayersCollide(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = PhysicsWorld::Current();
  // Without a world no pair counts as ignored, which matches the default matrix.
  return w && !w->LayersCollide(a, b);
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

}  // namespace sd
