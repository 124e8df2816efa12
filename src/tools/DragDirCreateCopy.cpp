/*
 * Turns a press, its drags and its release into one drawn loop on the level's surface. A press
 * first makes sure the held tool belongs to the level in play, then opens drawing and samples the
 * pointer; drags sample again while allowDraw holds. Within a press, hasAnchor separates the first
 * hit, which places the start point, from later hits, which move the tip. The release clears both
 * flags and settles whether the loop was completed.
 */
#include "tools/DragDirCreateCopy.h"

#include "audio/AudioManager.h"
#include "core/GameController.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Input.h"
#include "tools/ObjController.h"

namespace game {

void DragDirCreateCopy::Describe(sd::TypeBuilder<DragDirCreateCopy>& t) {
  SD_FIELDS(t, gameCont, level, startPoint, anchor);
  SD_OPS(t, HideFinger, ChangeCurrentAnchor);
}

void DragDirCreateCopy::Awake() {
  if (gameCont) gameController = gameCont->GetComponent<GameController>();
  if (level) levelManager = level->GetComponent<LevelManager>();
  if (startPoint) TakeTool(startPoint.get());
}

void DragDirCreateCopy::TakeTool(sd::GameObject* point) {
  startPoint = point;
  objController = point ? point->GetComponent<ObjController>() : nullptr;
  // A tool without its own anchor keeps the anchor already set, so the trail and hand are looked
  // up on that one.
  if (objController && objController->anchor) anchor = objController->anchor;
  tr = anchor ? anchor->GetComponent<sd::TrailRenderer>() : nullptr;
  handSr = nullptr;
  if (sd::GameObject* tip = anchor.get(); tip && tip->childCount() > 0)
    handSr = tip->GetChild(0)->GetComponent<sd::SpriteRenderer>();
  if (sd::SpriteRenderer* hand = handSr.get()) {
    // The scale has to be saved before it is zeroed, because the next press and HideFinger both
    // write it back.
    origFingerScale = hand->transform().localScale();
    hand->transform().SetLocalScale(sd::Vec3(0));
  }
  currentAnchor = nullptr;
  hasAnchor = false;
}

void DragDirCreateCopy::FindTool() {
  const LevelManager* lm = levelManager.get();
  sd::GameObject* levelCopy = lm ? lm->levelObject.get() : nullptr;
  if (!levelCopy) return;  // no level in play: keep what the scene set
  if (ObjController* held = objController.get()) {
    // Walks up the parents: a tool anywhere below the current level copy is still valid and is
    // kept, along with its saved hand scale.
    for (const sd::GameObject* o = &held->gameObject(); o; o = o->parent())
      if (o == levelCopy) return;
  }
  // A level without a drawing board is looked through once, not on every press.
  if (searched_.get() == levelCopy && !objController) return;
  searched_ = levelCopy;
  const auto found = levelCopy->GetComponentsInChildren<ObjController>();
  TakeTool(found.empty() ? nullptr : &found.front()->gameObject());
}

void DragDirCreateCopy::OnPointerDown(const sd::PointerEventData& e) {
  Manager& m = *Manager::instance;
  // Runs before the input check and before sampling, so the hand and start point used below are
  // those of the current level.
  FindTool();
  if (m.showHand) sd::Cursor::SetVisible(false);
  if (sd::SpriteRenderer* hand = handSr.get()) hand->transform().SetLocalScale(origFingerScale);
  if (!m.allowShot) return;
  allowDraw = true;
  if (LevelManager* lm = levelManager.get()) lm->StartDraw();
  ProcessRay(e.position);
}

void DragDirCreateCopy::OnPointerDrag(const sd::PointerEventData& e) {
  if (Manager::instance->allowShot && allowDraw) ProcessRay(e.position);
}

void DragDirCreateCopy::ProcessRay(sd::Vec2 screenPoint) {
  if (!objController || !startPoint) return;  // nothing to draw with in this level
  for (const sd::RaycastHit& hit : sd::Camera::RaycastAllFromScreen(screenPoint, 2000)) {
    const sd::GameObject* obj = hit.gameObject();
    if (!obj || obj->name() != "targetPad") continue;
    sd::Transform& sp = startPoint->transform();
    if (!hasAnchor) {
      // Only x and y come from the hit. A hit at (2, 3, 10) with the start point at z 4 puts it at
      // (2, 3, 4).
      const sd::Vec3 at{hit.point.x, hit.point.y, sp.position().z};
      sp.SetPosition(at);
      sd::Log("Set anchor ", at);
      hasAnchor = true;
      currentAnchor = objController->SetAnchor(true, sp.position());
      if (sd::TrailRenderer* trail = tr.get()) trail->SetEnabled(true);
      if (Manager::instance->showHand)
        if (sd::SpriteRenderer* hand = handSr.get()) hand->SetEnabled(true);
      // Cleared after the start point has moved and the trail is on, which drops whatever the
      // trail had recorded up to then.
      if (sd::TrailRenderer* trail = tr.get()) trail->Clear();
    } else if (sd::GameObject* tip = currentAnchor.get()) {
      tip->transform().SetPosition({hit.point.x, hit.point.y, sp.position().z});
      AudioManager::Vibrate(sd::HapticType::Light);
    }
  }
}

void DragDirCreateCopy::OnPointerUp(const sd::PointerEventData&) {
  Manager& m = *Manager::instance;
  // The cursor hidden by every press comes back on every release.
  if (m.showHand) sd::Cursor::SetVisible(true);
  if (!m.allowShot) return;
  hasAnchor = false;
  allowDraw = false;
  if (m.showHand)
    if (sd::SpriteRenderer* hand = handSr.get())
      sd::Tween::ScaleTo(&hand->gameObject(), sd::Vec3(0))
          .Time(0.1f)
          .Loop(sd::Loop::None)
          .Ease(sd::Ease::Linear)
          .OnComplete("HideFinger", &gameObject());
  if (ObjController* ctl = objController.get()) ctl->TurnColOff();
  // A completed loop only has its flag consumed, ready for the next press; an unfinished one is
  // reset through the GameController.
  if (m.loopComplete)
    m.loopComplete = false;
  else if (GameController* gc = gameController.get())
    gc->ResetLoop();
  else
    m.loopComplete = false;
}

void DragDirCreateCopy::HideFinger() {
  if (sd::SpriteRenderer* hand = handSr.get()) {
    // The sprite is switched off before its scale returns, so the hand does not reappear at full
    // size after shrinking.
    hand->SetEnabled(false);
    hand->transform().SetLocalScale(origFingerScale);
  }
}

}  // namespace game
