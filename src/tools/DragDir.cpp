/*
 * Turns presses on a pad into calls on the level manager and, in one control scheme, into a single
 * graded tap. Both pointer handlers do nothing while Manager's allowShot is false, so a tap that
 * clears it also mutes its own release unless input is reopened first.
 */
#include "tools/DragDir.h"

#include "core/GameController.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Input.h"

namespace game {

void DragDir::Describe(sd::TypeBuilder<DragDir>& t) {
  SD_FIELDS(t, gameCont, level, dragging, autoChange);
  SD_OPS(t, PointerUp);
}

void DragDir::Awake() {
  if (gameCont) gameController = gameCont->GetComponent<GameController>();
  if (level) levelManager = level->GetComponent<LevelManager>();
}

int DragDir::TapQuarter(float colorPercent) {
  if (colorPercent < 0.25f) return 4;
  if (colorPercent < 0.5f) return 3;
  if (colorPercent < 0.75f) return 2;
  if (colorPercent <= 1.0f) return 1;
  return 0;
}

void DragDir::OnPointerDown(const sd::PointerEventData&) {
  Manager& m = *Manager::instance;
  if (!m.allowShot) return;
  m.isSearching = true;
  hasObject = false;
  levelManager->ForceDownPlayer();
  if (m.controlType == 2) {
    levelManager->ForceDownPlayer();
    // One tap per level: input stays closed until the next level opens it.
    m.allowShot = false;
    m.regTap = true;
    // The locked value is the meter's complement, while the grade uses the meter itself: a reading
    // of 0.3 locks 0.7 and registers quarter 3.
    m.lockedColorPercent = 1 - m.colorPercent;
    if (const int quarter = TapQuarter(m.colorPercent)) m.tapReg = quarter;
  }
  dragging = true;
  if (m.showHand) sd::Cursor::SetVisible(false);
}

void DragDir::OnPointerUp(const sd::PointerEventData&) {
  if (!Manager::instance->allowShot) return;
  hasObject = false;
  levelManager->PointerUp();
  currentObj = nullptr;
}

void DragDir::PointerUp() {
  autoChange = false;
  dragging = true;
}

}  // namespace game
