// The runner's side of the tool rig: the hooks that chippers, rails, the
// grab ray, the pen effect and the twin beams call, each forwarding to the
// rig in `lasersController0` (a runner without a rig skips the rig's step).

#include "audio/AudioManager.h"
#include "core/KeyArea.h"
#include "core/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "tools/LasersController.h"

namespace game {

void CarPlayer::DescribeRig(sd::TypeBuilder<CarPlayer>& t) {
  SD_FIELDS(t, lasersController, lasersController0);
  SD_OPS(t, ChipperHit, ChipperOff, ChipperEnd, ChipperClear, RailHit, RailEnd, SideRailsEnter, SideRailsExit,
         TurnRayOn, TurnRayOff, StartPen, StopPen, ClearPen, GetStartLasersPos, FollowOnLasers, MoveLasers, PickedUp,
         StartLaserPlayer);
}

// ------------------------------------------------------------------ chipper

void CarPlayer::ChipperHit() {
  // The speed changes before the rig test, so a runner without a rig still goes through the
  // chipper at 5. ChipperOff undoes each step: speed, chipper, then pen effect.
  SetFollowSpeed(5);
  if (!lasersController0) return;
  lasersController0->ChipperOn();
  lasersController0->StopPenPs();
}

void CarPlayer::ChipperOff() {
  SetFollowSpeed(runSpeed);
  if (!lasersController0) return;
  lasersController0->ChipperOff();
  lasersController0->StartPenPs();
}

void CarPlayer::ChipperEnd(bool fail) {
  // A failed end skips the bonus sounds and the idle pose, but both outcomes go on to close the
  // input and finish the level below.
  if (!fail) {
    if (AudioManager* a = Audio()) {
      a->PlayDelay("BonusHitKnock", 0);
      // The second sound follows the first by half a second, since both delays count from this
      // moment.
      a->PlayDelay("BonusHit", 0.5f);
    }
    if (stickman) {
      sd::Transform& t = stickman->transform();
      sd::Vec3 p = t.localPosition();
      // Only the height is cleared; the stickman keeps its sideways and forward place under its
      // parent.
      p.y = 0;
      t.SetLocalPosition(p);
    }
    if (charAnimator) charAnimator->Play("Idle");
  }
  StopRoutine(DragOffsetRout);
  sd::Log("CarPlkayer - BonusSign");
  // Input and camera are closed before the runner stops, as in OutOfInk, so no drag reaches the
  // runner during the finish delay.
  Manager::instance->allowShot = false;
  Manager::instance->cameraStarted = false;
  if (sp) SetFollowSpeed(0);
  StartRoutine(FinishDelayRout());
}

void CarPlayer::ChipperClear() {
  if (lasersController0) lasersController0->ResetNoodle();
}

// ------------------------------------------------------------------ rail

void CarPlayer::RailHit() {
  railOn = true;
  // Clears the mark of an earlier rail, so that RailEndHit can set it again on this ride.
  hitEnd = false;
  // Starts the descent from the runner's present offset, since goingDown is set just below.
  offSetYCounter = OffsetY();
  moveXSpeedDown = 0.2f;
  angleMultiplierX = 0;
  goingDown = true;
  if (lasersController0) lasersController0->RailOn();
  // A value of 0 holds the running animation while on the rail; RailEnd sets it back to 1.
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 0);
}

void CarPlayer::RailEnd() {
  moveXSpeedDown = 0.2f;
  railOn = false;
  goingDown = true;
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 1);
}

void CarPlayer::RailEndHit() {
  // Counts only while on a rail and only once per ride. RailEnd leaves hitEnd as it is, so the
  // mark lasts until the next RailHit.
  if (railOn && !hitEnd) hitEnd = true;
}

// Named by side rails; nothing to do on the runner.
void CarPlayer::SideRailsEnter() {}
void CarPlayer::SideRailsExit() {}

// ------------------------------------------------------------------ grab ray, pen, twin beams

void CarPlayer::TurnRayOn(sd::GameObject* target) {
  // The target is handed on untested, so a null target reaches the rig as it came.
  if (lasersController0) lasersController0->TurnRayOn(target);
}
void CarPlayer::TurnRayOff() {
  if (lasersController0) lasersController0->TurnRayOff();
}
void CarPlayer::StartPen() {
  if (lasersController0) lasersController0->StartPenPs();
}
void CarPlayer::StopPen() {
  if (lasersController0) lasersController0->StopPenPs();
}
void CarPlayer::ClearPen() {
  if (lasersController0) lasersController0->ClearPenPs();
}
void CarPlayer::GetStartLasersPos() {
  if (lasersController0) lasersController0->GetStartLasersPos();
}
void CarPlayer::FollowOnLasers() {
  if (lasersController0) lasersController0->FollowOnLasers();
}
void CarPlayer::MoveLasers(sd::Vec2 moveAms) {
  if (lasersController0) lasersController0->MoveLasers(moveAms);
}

void CarPlayer::PickedUp() {
  // Only the main runner reports the pickup to the key area, while the sound plays for either
  // runner.
  if (isMain && keyArea) keyArea->PickedUp();
  if (AudioManager* a = Audio()) a->Play("PickupObj");
}

// Does nothing on the runner, though DescribeRig lists it as an operation that bindings can name.
void CarPlayer::StartLaserPlayer() {}

}  // namespace game
