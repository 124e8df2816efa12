/*
 * Moves a marker object under touch input and restores it from the pose that Awake recorded.
 * PointerDown attaches it to the touched object, PointerDrag shifts it, and Reset takes it back.
 * With no target set, these do nothing.
 */
#include "camera/LookAtController.h"

#include "platform/reflect/TypeRegistry.h"

namespace game {

void LookAtController::Describe(sd::TypeBuilder<LookAtController>& t) {
  SD_FIELDS(t, target);
  SD_OPS(t, Reset, PointerDrag);
}

void LookAtController::Awake() {
  if (!target) return;
  const sd::Transform& t = target->transform();
  origTargetPos = t.position();
  origTargetRote = t.eulerAngles();
  origTargetScale = t.localScale();
}

void LookAtController::Reset() {
  if (!target) return;
  // Reparented first, because the local scale set below is relative to the parent.
  target->SetParent(&gameObject(), true);
  sd::Transform& t = target->transform();
  t.SetPositionAndRotation(origTargetPos, sd::math::Euler(origTargetRote));
  t.SetLocalScale(origTargetScale);
}

// Returns the marker even when nothing was hit, and null just when there is no marker.
sd::GameObject* LookAtController::PointerDown(const sd::RaycastHit& hitIs) {
  sd::GameObject* hitObj = hitIs.gameObject();
  // An empty hit (nothing under the pointer) leaves the marker where it is.
  if (target && hitObj) {
    target->transform().SetPosition(hitIs.point);
    target->SetParent(hitObj, true);
  }
  return target.get();
}

// targetPos is a displacement, not a destination: (2, -1) moves a marker from (0, 5, 3) to (2, 4,
// 3).
void LookAtController::PointerDrag(sd::Vec2 targetPos) {
  if (!target) return;
  sd::Transform& t = target->transform();
  t.SetPosition(t.position() + sd::Vec3(targetPos.x, targetPos.y, 0));
}

}  // namespace game
