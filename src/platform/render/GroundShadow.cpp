#include "platform/render/GroundShadow.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace sd {

void GroundShadow::Describe(TypeBuilder<GroundShadow>& t) {
  SD_FIELDS(t, maxHeight, lift, shrink, castFrom, floorTag, layerMask);
}

void GroundShadow::Awake() {
  restLocal_ = transform().localPosition();
  restScale_ = transform().localScale();
  if (auto* r = gameObject().GetComponent<MeshRenderer>()) restAlpha_ = r->drawnMaterial()->color.a;
}

void GroundShadow::LateUpdate() {
  // Where a shadow lies is only seen: a run without a window (tests, replays,
  // benchmarks) sends no ray for it.
  if (const Engine* e = Engine::CurrentOrNull(); !e || e->options().headless) return;
  GameObject* figure = gameObject().parent();
  if (!figure) return;
  const Vec3 feet = figure->transform().TransformPoint({restLocal_.x, 0, restLocal_.z});
  // A ray meets no collider it starts inside, so it starts above the feet,
  // over the floor volume they stand in; what it meets above them is no
  // ground and is passed over.
  const float rise = std::max(castFrom, 0.0f);
  const Vec3 from = feet + Vec3(0, rise, 0);
  const float reach = std::max(maxHeight, 0.0f) + rise;
  constexpr float kOnIt = 0.5f;  // feet sunk this far into a surface still stand on it

  // The highest surface at or below the feet.
  bool found = false;
  float top = 0;
  for (const RaycastHit& hit : Physics::RaycastAll(from, {0, -1, 0}, reach, layerMask)) {
    Collider* c = hit.collider.get();
    if (!c || c->gameObject().IsChildOf(*figure)) continue;
    float y = hit.point.y;
    if (c->isTrigger()) {
      if (floorTag.empty() || !c->gameObject().CompareTag(floorTag)) continue;
      // A floor volume reaches above its floor (it holds what stands on it):
      // its surface is the plane through its origin, met straight below.
      const Transform& f = c->transform();
      const Vec3 n = f.up();
      if (std::abs(n.y) < 1e-3f) continue;
      const Vec3 o = f.position();
      y = o.y - (n.x * (feet.x - o.x) + n.z * (feet.z - o.z)) / n.y;
    }
    if (y > feet.y + kOnIt || y < feet.y - maxHeight) continue;
    if (!found || y > top) top = y;
    found = true;
  }

  const float height = found ? std::max(0.0f, feet.y - top) : maxHeight;
  const float x = maxHeight > 0 ? std::clamp(height / maxHeight, 0.0f, 1.0f) : 1.0f;
  grounded_ = found;
  surface_ = top;
  strength_ = found ? 1 - x : 0;
  transform().SetPosition({feet.x, (found ? top : feet.y) + lift, feet.z});
  const float size = 1 - std::clamp(shrink, 0.0f, 1.0f) * x;
  transform().SetLocalScale({restScale_.x * size, restScale_.y * size, restScale_.z});
  if (auto* r = gameObject().GetComponent<MeshRenderer>()) {
    const float alpha = restAlpha_ * strength_;
    if (r->drawnMaterial()->color.a != alpha) r->material()->color.a = alpha;
  }
}

}  // namespace sd
