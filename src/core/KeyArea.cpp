#include "core/KeyArea.h"

#include "camera/CameraFollow.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "runner/DragDirCreate.h"

namespace game {

void KeyArea::Describe(sd::TypeBuilder<KeyArea>& t) {
  t.Field("slider", &KeyArea::slider);
  t.Field("totalShapes", &KeyArea::totalShapes);
  t.Field("startShapeType", &KeyArea::startShapeType);
  SD_FIELDS(t, onLoopComplete);
  t.Field("keyLimit", &KeyArea::keyLimit);
  t.Field("pieces", &KeyArea::pieces);
  t.Field("keyPos", &KeyArea::keyPos);
  t.Field("keyTriggers", &KeyArea::keyTriggers);
  t.Field("legColors", &KeyArea::legColors);
  t.Field("colorsOut", &KeyArea::colorsOut);
  t.Field("ballsOut", &KeyArea::ballsOut);
  t.Field("totalBalls", &KeyArea::totalBalls);
  t.Field("ballsFinishedCounter", &KeyArea::ballsFinishedCounter);
  t.Field("ballsDeadCounter", &KeyArea::ballsDeadCounter);
  t.Field("hasCompleted", &KeyArea::hasCompleted);

  t.Op("Finished", &KeyArea::Finished);
  t.Op("FinishedSetLean", &KeyArea::FinishedSetLean);
  t.Op("PickedUp", &KeyArea::PickedUp);
  t.Op("ChangeSmoothSpeed", &KeyArea::ChangeSmoothSpeed);
  t.Op("EnterStartTrigger", &KeyArea::EnterStartTrigger);
  t.Op("EnterNewShapeTrigger", &KeyArea::EnterNewShapeTrigger);
  t.Op("ChangeCamBack", &KeyArea::ChangeCamBack);
  t.Op("ChangeCamNormal", &KeyArea::ChangeCamNormal);
  t.Op("StopCamera", &KeyArea::StopCamera);
  t.Op("StartCamera", &KeyArea::StartCamera);
  t.Op("Fall", &KeyArea::Fall);
}

void KeyArea::Awake() {
  if (sd::Scene* scene = gameObject().scene())
    if (sd::GameObject* lm = scene->Find("LevelManager")) levelManager = lm->GetComponent<LevelManager>();
}

void KeyArea::Finished(bool fail, bool winchOn) {
  sd::Log("Keyarea finished");
  if (fail)
    levelManager->RestartLevel(winchOn);
  else
    levelManager->LevelFinished(false, 0);
}

void KeyArea::FinishedSetLean() { levelManager->FinishedSetLean(); }

void KeyArea::PickedUp() { levelManager->dragDirCreate->PickedUp(); }

void KeyArea::ChangeSmoothSpeed(float am) { levelManager->cameraFollow->smoothSpeed = am; }

void KeyArea::EnterStartTrigger() { levelManager->EnterStartTrigger(); }

void KeyArea::EnterNewShapeTrigger() { levelManager->EnterNewShapeTrigger(); }

void KeyArea::ChangeCamBack() { levelManager->ChangeCamBack(); }

void KeyArea::ChangeCamNormal() { levelManager->ChangeCamNormal(); }

void KeyArea::StopCamera() { Manager::instance->cameraStarted = false; }

void KeyArea::StartCamera() { Manager::instance->cameraStarted = true; }

void KeyArea::Fall(bool hasFinished) { levelManager->Fall(hasFinished); }

}  // namespace game
