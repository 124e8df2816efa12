// The runner's side of the pen and of shape capture: the hooks that its
// trigger volumes, the rig's slicer volume and the level template's bindings
// call. A runner without a pen or a capture rig skips those steps.

#include "audio/AudioManager.h"
#include "core/KeyArea.h"
#include "core/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "tools/LasersController.h"
#include "tools/PenController.h"
#include "tools/Piece.h"
#include "tools/ShapeTrigger.h"

namespace game {

void CarPlayer::DescribePen(sd::TypeBuilder<CarPlayer>& t) {
  SD_FIELDS(t, penController, pgc, shapeTrigger, visualShapeHolder, pastSlingArea);
  SD_OPS(t, HitTop, BarrierExit, ExitPatch, HitPatch, CorrectPatch, DelEnding, OutOfInk, Slicer, ControlPen,
         EnterStartTrigger, EndCaptureStart, EnterNewShapeTrigger, EnterUnloadShapeTrigger, NewShapeRout);
}

// ------------------------------------------------------------------ pen

void CarPlayer::HitTop() {
  // With no pieces waiting in piecesToRemove the hit is ignored, so the controller is asked to run
  // out only when there is something to remove.
  if (penController && !penController->piecesToRemove.empty()) penController->HitTopRunOut();
}

void CarPlayer::BarrierExit() {
  if (penController) penController->BarrierExit();
}

void CarPlayer::ExitPatch(PatchController* pc) {
  // Restores the normal speed that HitPatch may have replaced with 10. This does not depend on a
  // pen, so a runner without one also gets its speed back.
  if (sp) SetFollowSpeed(runSpeed);
  if (penController) penController->ExitPatch(pc);
}

void CarPlayer::HitPatch(PatchController* pc) {
  sd::Log("HitPatch");
  // The order of the tests matters: the pen handles the patch even when the runner has no path
  // follower, and the speed changes to 10 only if the pen answers true.
  if (penController && penController->HitPatch(pc) && sp) SetFollowSpeed(10);
}

void CarPlayer::CorrectPatch() {
  if (sp) SetFollowSpeed(runSpeed);
}

void CarPlayer::DelEnding() {
  if (sp) sp->follow = true;
  if (penController) penController->StartRunOut();
}

void CarPlayer::OutOfInk() {
  // The same ending serves success and failure; hasFinished only chooses the sound.
  if (AudioManager* a = Audio()) a->Play(hasFinished ? "AllRings" : "Failed");
  StopRoutine(DragOffsetRout);
  // With allowShot false the drag pad ignores presses, drags and releases, so the player can't
  // steer while FinishDelayRout runs.
  Manager::instance->allowShot = false;
  if (sp) sp->follow = false;
  Manager::instance->cameraStarted = false;
  if (sp) SetFollowSpeed(0);
  StartRoutine(FinishDelayRout());
}

void CarPlayer::Slicer(float sliceAmY) {
  sd::Log("Car player slicer");
  if (!penController) return;
  penController->TurnInkOff();
  penController->Slicer(sliceAmY);
  // The ink is off during the cut and comes back 0.2 seconds later. Invoke takes the method by its
  // name as text, so a rename must change this string too.
  penController->Invoke("TurnInkOn", 0.2f);
}

void CarPlayer::ControlPen() {
  // Until pastSlingArea is set, the left and right flags keep their values.
  if (pastSlingArea) {
    left = false;
    right = false;
  }
}

// ------------------------------------------------------------------ shapes

void CarPlayer::EnterStartTrigger() {
  Manager& m = *Manager::instance;
  // The shape of the previous capture is destroyed before the new capture starts, so the two do
  // not overlap.
  if (shapeTrigger) {
    shapeTrigger->DestroyShape();
    shapeTrigger->CaptureStart();
  }
  if (pgc) pgc->CaputureStart();
  // Closes, 0.4 seconds later, the capture that was just opened on both shapeTrigger and pgc. The
  // text must match the method's name.
  Invoke("EndCaptureStart", 0.4f);
  if (lasersController) {
    lasersController->SetupLasers();
    lasersController->ActivateLasers();
  }
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 0.4f);
  if (sp) SetFollowSpeed(40);
  // These values are reset before the level-over test below, so a late start point still clears
  // the previous capture's counts and only the input stays closed.
  m.colliderCounter = 0;
  m.firstCollide = true;
  m.boulderShapeSize = 0;
  // A start point met after the level has ended (a runner sliding on past a
  // failure, or past the finish) leaves input closed.
  if (LevelOver() || hasFinished) return;
  m.allowShot = true;
  if (keyArea) keyArea->EnterStartTrigger();
}

void CarPlayer::EndCaptureStart() {
  if (shapeTrigger) shapeTrigger->EndCaptureStart();
  if (pgc) pgc->EndCaptureStart();
}

void CarPlayer::EnterNewShapeTrigger(sd::GameObject* newShape) {
  sd::Log("CarPlayer EnterNewShapeTrigger");
  // A shape number of -1 skips the sound, the stop and the loading, but the key area is still told
  // at the end.
  if (ShapeTrigger::CurrentShapeNum(shapeTrigger.get()) != -1) {
    if (AudioManager* a = Audio()) a->Play("PickupShape");
    if (!newShape) sd::LogWarning("CarPlayer EnterNewShapeTrigger: no new shape; the runner runs on");
    StartRoutine(NewShapeRout(newShape));
    // Setting 0 after starting the routine is fine, because NewShapeRout waits a frame before it
    // restores runSpeed.
    if (sp) SetFollowSpeed(0);
  }
  if (keyArea) keyArea->EnterNewShapeTrigger();
}

sd::Routine CarPlayer::NewShapeRout(sd::Ref<sd::GameObject> newShape) {
  co_await sd::NextFrame();
  if (newShape && visualShapeHolder) {
    visualShapeHolder->visualShape = newShape;
    visualShapeHolder->StartRoutine(visualShapeHolder->LoadShapeRout());
  }
  // Runs whether or not a shape was loaded; without it, a null newShape would leave the runner
  // standing at speed 0.
  if (sp) SetFollowSpeed(runSpeed);
}

void CarPlayer::EnterUnloadShapeTrigger() {
  sd::Log("CarPlayer EnterUnloadShapeTrigger");
  if (AudioManager* a = Audio()) a->Play("UnloadShape");
  if (visualShapeHolder) visualShapeHolder->UnloadShape();
}

}  // namespace game
