#include "core/KeyArea.h"

#include "camera/CameraFollow.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "runner/DragDirCreate.h"

namespace game {

void KeyArea::Describe(sd::TypeBuilder<KeyArea>& t) {
  SD_FIELDS(t, slider, totalShapes, startShapeType, keyLimit, pieces, keyPos, keyTriggers, legColors, colorsOut,
            ballsOut, totalBalls, ballsFinishedCounter, ballsDeadCounter, hasCompleted, onLoopComplete);

  SD_OPS(t, Finished, FinishedSetLean, PickedUp, ChangeSmoothSpeed, EnterStartTrigger, EnterNewShapeTrigger,
         ChangeCamBack, ChangeCamNormal, StopCamera, StartCamera, Fall);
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
