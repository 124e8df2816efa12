/*
 * Turns pointer events into steering calls on the level manager, and only while the Manager's
 * allowShot is open. A press sets the origin, each drag sends the whole distance from that origin
 * and not the step since the last event, and a release ends the gesture. Other code can raise
 * resetOrigs to make the next drag start from a new origin. The last press or drag is kept so that
 * PickedUp can later look up the surface under it. Awake has to find the level manager before the
 * first event arrives.
 */
#include "runner/DragDirCreate.h"

#include "camera/LookAtController.h"
#include "core/GameController.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/ui/Input.h"

namespace game {

void DragDirCreate::Describe(sd::TypeBuilder<DragDirCreate>& t) {
  SD_FIELDS(t, lookAtController, gameCont, level);
  SD_OPS(t, PickedUp);
}

void DragDirCreate::Awake() {
  if (gameCont) gameController = gameCont->GetComponent<GameController>();
  if (level) levelManager = level->GetComponent<LevelManager>();
}

void DragDirCreate::OnPointerDown(const sd::PointerEventData& e) {
  Manager& m = *Manager::instance;
  if (!m.allowShot) return;
  // A fresh press sets its own origin, so a pending reset is no longer needed.
  m.resetOrigs = false;
  allowDraw = true;
  if (!m.hasStarted) m.hasStarted = true;
  origX = e.position.x;
  origY = e.position.y;
  lastPointerData = e;
  levelManager->PointerDown();
}

void DragDirCreate::OnPointerDrag(const sd::PointerEventData& e) {
  Manager& m = *Manager::instance;
  // A drag counts only after a press has started the level, even if input is open.
  if (!m.allowShot || !m.hasStarted) return;
  allowDraw = true;
  if (m.resetOrigs) {
    // The drag goes on from where the finger is, without a jump.
    m.resetOrigs = false;
    origX = e.position.x;
    origY = e.position.y;
  }
  // Sideways movement weighs three times as much as vertical: a drag of 100 pixels each way from
  // the origin gives 3 and 1. Right after a reset both are 0.
  const float xDiff = (e.position.x - origX) * 0.03f;
  const float yDiff = (e.position.y - origY) * 0.01f;
  levelManager->DragPlayerNew(xDiff, yDiff);
  lastPointerData = e;
}

void DragDirCreate::OnPointerUp(const sd::PointerEventData& e) {
  Manager& m = *Manager::instance;
  if (!m.allowShot || !m.hasStarted) return;
  finishX = e.position.x;
  finishY = e.position.y;
  allowDraw = false;
  hasAnchor = false;
  hasAnchorLeft = false;
  if (m.showHand) sd::Cursor::SetVisible(true);
  levelManager->PointerUp();
}

sd::RaycastHit DragDirCreate::GetPoint(const sd::PointerEventData& eventData) const {
  const bool picked = Manager::instance && Manager::instance->pickedUp;
  const std::string_view floorName = picked ? "BackingFloorPickup" : "BackingFloor";
  const std::string_view surfaceName = picked ? "BackingPickup" : "Backing";
  sd::RaycastHit result;
  bool floorFound = false;
  // Later hits replace earlier ones of the same kind, but once a floor hit is found, surface hits
  // no longer count. Hits in the order surface, floor, surface give the floor.
  for (const sd::RaycastHit& hit : sd::Camera::RaycastAllFromScreen(eventData.position, 10000)) {
    const sd::GameObject* obj = hit.gameObject();
    if (!obj) continue;
    if (obj->name() == floorName) {
      result = hit;
      floorFound = true;
    } else if (obj->name() == surfaceName && !floorFound) {
      result = hit;
    }
  }
  return result;
}

void DragDirCreate::PickedUp() {
  // Before any press of the level there is no pointer position to look under.
  if (!lastPointerData) return;
  lookAtController->PointerDown(GetPoint(*lastPointerData));
}

}  // namespace game
