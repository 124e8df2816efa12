/*
 * Passes the events of a level's runner on to the level manager, its camera and its drag pad, and
 * opens the hatch slider. Awake finds the manager by object name, and the relays then use it
 * without a null test, so the scene must hold that object before a level copy wakes.
 */
#include "core/KeyArea.h"

#include "audio/AudioManager.h"
#include "camera/CameraFollow.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "runner/DragDirCreate.h"

namespace game {

void KeyArea::Describe(sd::TypeBuilder<KeyArea>& t) {
  SD_FIELDS(t, slider, totalShapes, startShapeType, keyLimit, pieces, keyPos, keyTriggers, legColors, colorsOut,
            ballsOut, totalBalls, ballsFinishedCounter, ballsDeadCounter, hasCompleted, onLoopComplete);

  SD_OPS(t, Finished, FinishedSetLean, PickedUp, ChangeSmoothSpeed, EnterStartTrigger, EnterNewShapeTrigger,
         ChangeCamBack, ChangeCamNormal, StopCamera, StartCamera, Fall, OpenKey, HideSlider, FinalMatched);
}

void KeyArea::Awake() {
  if (sd::Scene* scene = gameObject().scene())
    if (sd::GameObject* lm = scene->Find("LevelManager")) levelManager = lm->GetComponent<LevelManager>();
}

void KeyArea::Finished(bool fail, bool winchOn) {
  sd::Log("Keyarea finished");
  // A failure replays the same level, with winchOn choosing the winch-back sequence; a success
  // ends it with no bonus.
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

void KeyArea::OpenKey() {
  if (AudioManager* a = Audio()) a->Play("HatchUnveil");
  if (!slider) {
    sd::LogWarning("KeyArea OpenKey: no slider");
    return;
  }
  const sd::Transform& t = slider->transform();
  // The target is one depth further along local z: from z = 2 with scale 3 it is 5. HideSlider is
  // passed by name, so renaming it means changing this text and the SD_OPS entry too.
  sd::Tween::MoveTo(slider)
      .Local()
      .Z(t.localPosition().z + t.localScale().z)
      .Time(0.5f)
      .Ease(sd::Ease::Linear)
      .OnComplete("HideSlider", &gameObject());
}

// Tests the slider again, as it may have been destroyed during the tween.
void KeyArea::HideSlider() {
  if (slider) slider->SetActive(false);
}

}  // namespace game
