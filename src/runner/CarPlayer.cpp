/*
 * Runs a runner along its track: starts it, adjusts its speed, displaces it sideways and
 * vertically, and ends its run. Awake finds the path follower, its offset and the parent's
 * KeyArea; StartPlayer then sets the flags that let Update and the vertical routine act. Steering,
 * climbs, drops and falls meet in key 0 of the path offset, with offSetXCounter and offSetYCounter
 * as working values. Falls, deaths, the brick wall and the bonus sign lead to Finished, which
 * passes the result to KeyArea. Flags on the shared Manager switch shooting and the camera along
 * the way.
 */
#include "runner/CarPlayer.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/KeyArea.h"
#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/path/TrackPath.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Log.h"
#include "platform/services/Trace.h"
#include "platform/tween/Tween.h"
#include "runner/MoveablePlayer.h"
#include "runner/SpreadCont.h"
#include "tools/LasersController.h"

namespace game {

namespace {

// Dereferences the instance unchecked, so the Manager must exist before a runner starts, steers
// its flags or ends.
Manager& M() { return *Manager::instance; }

void PlayEffect(const sd::Ref<sd::ParticleSystem>& ps) {
  if (ps) ps->Play();
}
void StopEffect(const sd::Ref<sd::ParticleSystem>& ps) {
  if (ps) ps->Stop();
}

}  // namespace

void CarPlayer::Describe(sd::TypeBuilder<CarPlayer>& t) {
  // What a level template sets: the references and the public values.
  SD_FIELDS(t, bonusComp, spawner, climbPos, colorNum, penTr, slingController, stickman, charAnimator, carCont,
            aimerCont, bodyCol, psMudL, psMudR, psTrackL, psTrackR, psTrackL_R, psTrackR_R, isMain, isLaser,
            currentPercent, winningPos, hasFinished, hitBonus, inFlight, isJumping, railOn, hitEnd, engaged, onBack,
            foldTriggerOn, hasEnded);

  // Everything a binding, path trigger, animation event or delayed call may name.
  SD_OPS(t, StartPlayer, GenSpawner, ChangeTriggerGroup, RestartWalk, WinchBack, SetUnfollow, JumpFalse, Accelerate,
         DeAccelerate, EnterMud, ExitMud, RoteCar, PointerDown, DragPlayerNew, PointerUp, LetterTriggerHit,
         BridgeTrigger, Finished);
  SD_OPS(t, FinishDelayRout);
  SD_OPS(t, CrossedFinish, FinishedSetLean, FallOffEdgeDeath, Died, BrickStop, BonusSign, EndOfMainSpline);
  DescribeRig(t);
  DescribeStack(t);
  DescribeOther(t);
  DescribePen(t);
  DescribePeople(t);
  DescribeWheels(t);
}

// ------------------------------------------------------------------ creation

void CarPlayer::Awake() {
  if (sd::GameObject* parent = gameObject().parent()) keyArea = parent->GetComponent<KeyArea>();
  // A laser runner keeps sp and offset null and gets no vertical routine, so the methods that use
  // them unchecked, such as SetFollowSpeed and WriteOffset, are for runners on a track. The
  // routine started here idles until StartPlayer sets dragOn.
  if (!isLaser) {
    sp = GetComponent<sd::PathFollower>();
    offset = sp ? sp->offset() : nullptr;
    DragOffsetRout = StartRoutine(DragOffsetRoutine());
  }
  if (isMain && charAnimator) charAnimator->SetFloat("RunSpeed", 0);
  StackAwake();
}

// ------------------------------------------------------------------ the path follower

void CarPlayer::SetFollowSpeed(float s) { sp->followSpeed = s; }
float CarPlayer::FollowSpeed() const { return sp->followSpeed; }

void CarPlayer::WriteOffset(sd::Vec2 o) {
  offset->SetOffset(0, o);
  // The follower applies the offset as it moves; a stopped runner (a fall
  // after the run has ended) still has to show it.
  if (sp && !sp->follow) sp->Place();
}

void CarPlayer::WriteOffsetY(float y) {
  // Reads the stored offset first so that the sideways part set by steering is kept.
  sd::Vec2 o = offset->GetOffset(0);
  o.y = y;
  WriteOffset(o);
}
float CarPlayer::OffsetY() const { return offset->GetOffset(0).y; }

// ------------------------------------------------------------------ start

void CarPlayer::StartPlayer() {
  M().allowYcam = false;
  if (spreadCont) spreadCont->rotateTrue = true;
  // These two flags open the per-frame work: hasStarted lets Update apply the speed rule, and
  // dragOn lets DragOffsetTick move the runner up and down.
  hasStarted = true;
  dragOn = true;
  isFollowing = true;
  sp->follow = true;
  SetFollowSpeed(runSpeed);
  if (charAnimator) {
    charAnimator->Play("JoggingBox");
    charAnimator->SetFloat("RunSpeed", 1);
  }
  if (bodyCol) bodyCol->SetActive(true);
  if (lasersController0) lasersController0->SetOrigs();
  M().allowShot = true;
}

// ------------------------------------------------------------------ speed rule

float CarPlayer::Tilt() const {
  float x = transform().eulerAngles().x;
  // Folds the angle so that leaning either way reads alike: 350 becomes 10.
  if (x > 180) x = 360 - x;
  return std::fabs(x);
}

void CarPlayer::Update() {
  if (hasStarted) SpeedRule(Tilt());
}

// Compares the rounded tilt with the previous frame's. A growing tilt adds a fifth of its value to
// the speed, a shrinking one subtracts it, and an unchanged one restores runSpeed. From 70, going
// from 0 to 10 gives 72, holding 10 gives 70 again, and falling to 5 gives 69. Once the runner has
// started, a speed set elsewhere, as by Accelerate or WinchBack, therefore lasts only until a
// frame with unchanged tilt.
void CarPlayer::SpeedRule(float tilt) {
  if (isFollowing && isMain) M().currentPercent = sp->progress();
  const float b = sd::math::RoundToEven(tilt);
  float speed = FollowSpeed();
  if (spreadCont) spreadCont->rotateSpeed = speed * 6;
  if (b < lastAngleAm)
    speed -= 0.2f * b;
  else if (b > lastAngleAm)
    speed += 0.2f * b;
  else
    speed = runSpeed;
  SetFollowSpeed(speed);
  if (spreadCont) spreadCont->rotateSpeed = speed * 6;
  lastAngleAm = b;
}

// ------------------------------------------------------------------ vertical offset routine

sd::Routine CarPlayer::DragOffsetRoutine() {
  for (;;) {
    co_await sd::Wait(0.01f);
    DragOffsetTick();
  }
}

// One step of a climb or a drop; a climb wins if both flags are set. Outside them it writes
// nothing, so the offset stays as last written.
void CarPlayer::DragOffsetTick() {
  if (!dragOn) return;
  if (goingUp) {
    // The limit is tested before the step, so the climb can end slightly above it: from 0 with a
    // limit of 1 and steps of 0.35 it stops at 1.05. The next tick clears goingUp and calls
    // RestartPlayer, once per climb.
    if (offSetYCounter < jumpLimit) {
      offSetYCounter += moveXSpeed;
      WriteOffsetY(offSetYCounter);
    } else {
      goingUp = false;
      RestartPlayer();
    }
    if (carContAngleX > 88) carContAngleX = 88;
  } else if (goingDown) {
    offSetYCounter -= moveXSpeedDown;
    WriteOffsetY(offSetYCounter);
    // The body levels out much sooner than the drop ends: from 88, at 10 a tick, it reaches 0 on
    // the ninth tick, while a drop from 0 to -20 at 0.5 a tick takes 40.
    carContAngleX -= angleMultiplierX;
    if (carContAngleX <= 0) carContAngleX = 0;
    // Only the counter returns to 0 here; the path offset keeps the height written just above.
    if (offSetYCounter <= -20) {
      offSetYCounter = 0;
      goingDown = false;
    }
    if (carCont) {
      sd::Transform& t = carCont->transform();
      t.SetEulerAngles({carContAngleX, t.eulerAngles().y, 0});
    }
  }
}

// ------------------------------------------------------------------ small operations

void CarPlayer::GenSpawner() {
  if (spawner) spawner->SetActive(true);
}

void CarPlayer::ChangeTriggerGroup(int groupIs) { sp->triggerGroup = groupIs; }

void CarPlayer::RestartWalk() {
  sd::Log("Car Player - RestartWalk");
  if (lasersController) lasersController->DisableLasers();
  sp->follow = true;
  SetFollowSpeed(runSpeed);
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 1);
}

void CarPlayer::WinchBack() {
  sp->direction = sd::PathDirection::Backward;
  sd::Log("WinchBack ------ isFollowing ", isFollowing);
  SetFollowSpeed(60);
  SpinWheelsBack();
  sd::Log("WinchBack ------ followSpeed ", FollowSpeed());
}

void CarPlayer::SetUnfollow() { sp->follow = false; }

void CarPlayer::JumpFalse() { SetFollowSpeed(0); }

void CarPlayer::Accelerate(float percentIs) {
  accelPercent = percentIs;
  // A value of 0.5 gives a speed of 150.
  SetFollowSpeed(percentIs * 300);
}

// Bound by templates next to Accelerate; it has no effect of its own.
void CarPlayer::DeAccelerate() {}

void CarPlayer::EnterMud() {
  inMud = true;
  for (auto* ps : {&psMudL, &psMudR, &psTrackL, &psTrackR, &psTrackL_R, &psTrackR_R}) PlayEffect(*ps);
}

void CarPlayer::ExitMud() {
  if (isMain)
    if (AudioManager* a = Audio()) a->ProcessRev("Med");
  inMud = false;
  for (auto* ps : {&psMudL, &psMudR, &psTrackL, &psTrackR, &psTrackL_R, &psTrackR_R}) StopEffect(*ps);
}

void CarPlayer::RoteCar() {
  const sd::Vec3 e = carCont->transform().eulerAngles();
  // Keeps the x and y angles and turns only z, to zRote. Despite its name, roteSpeed is the
  // tween's duration, so a larger value turns more slowly.
  theRote = {e.x, e.y, zRote};
  sd::Tween::RotateTo(carCont, theRote).Local().Time(roteSpeed).Ease(sd::Ease::Linear);
}

// ------------------------------------------------------------------ steering

void CarPlayer::PointerDown() {}

void CarPlayer::DragPlayerNew(float xDiff, float yDiff) {
  if (onBlock) return;
  if (lastOffSetCounter == -1) lastOffSetCounter = offSetXCounter;
  if (lastOffSetCounterY == -1) lastOffSetCounterY = offSetYCounter;
  // xDiff is measured from the start of the drag, not from the last event, because the base
  // changes only in PointerUp. With a base of 2, diffs of 3 and then 4 give 5 and then 6.
  const float x = lastOffSetCounter + xDiff;
  // A move past the edge is dropped whole rather than clamped: from a base of 8, a diff of 3
  // leaves the runner at its last accepted offset, and the vertical counter and the aimer stay put
  // as well.
  if (std::fabs(x) >= 10) return;
  offSetXCounter = x;
  sd::Vec2 o = offset->GetOffset(0);
  o.x = offSetXCounter;
  WriteOffset(o);
  carContAngleY = xDiff * 3.4f;
  // A climb or a drop owns the vertical counter while it runs: steering
  // during one must not undo it.
  if (!goingUp && !goingDown) offSetYCounter = lastOffSetCounterY + yDiff;
  if (aimerCont) {
    const float a = aimerCont->transform().eulerAngles().x;
    const sd::Vec3 aim{-a, -carContAngleY, 0};
    aimerCont->transform().SetEulerAngles(aim);
    if (slingController) slingController->transform().SetEulerAngles(aim);
  }
}

void CarPlayer::PointerUp() {
  // Where this drag ended becomes the base of the next one, so the runner does not jump when the
  // pointer goes down elsewhere.
  lastOffSetCounter = offSetXCounter;
  lastOffSetCounterY = offSetYCounter;
}

// ------------------------------------------------------------------ contacts

void CarPlayer::LetterTriggerHit() { SetFollowSpeed(0); }

// Named by bridge volumes; bridges need nothing of the runner.
void CarPlayer::BridgeTrigger() {}

// ------------------------------------------------------------------ endings

void CarPlayer::Finished(bool fail, bool winchOn) {
  // The run and the Manager's flags are stopped before the KeyArea check, so the runner halts even
  // when its ending cannot be delivered.
  if (sp) sp->follow = false;
  M().cameraStarted = false;
  M().allowShot = false;
  sd::TraceEvent("runner", {{"op", "Finished"}, {"name", gameObject().name()}, {"fail", fail}, {"winchOn", winchOn}});
  if (!keyArea) {
    sd::LogError("CarPlayer " + gameObject().path() + " has no KeyArea on its parent: its ending reaches no level");
    return;
  }
  keyArea->Finished(fail, winchOn);
}

sd::Routine CarPlayer::FinishDelayRout() {
  co_await sd::Wait(0.5f);
  // hasFinished is read after the wait, so a finish recorded during that half second still counts
  // as a success.
  Finished(!hasFinished, false);
}

void CarPlayer::CrossedFinish() {
  M().allowShot = false;
  sd::Log("CrossedFinish ");
  // BrickStop reads this to tell success from failure; FinishDelayRout goes by hasFinished
  // instead.
  crossedBonus = true;
}

void CarPlayer::FinishedSetLean() {
  if (!keyArea) {
    sd::LogError("CarPlayer " + gameObject().path() +
                 " has no KeyArea on its parent: its finish lean reaches no level");
    return;
  }
  keyArea->FinishedSetLean();
}

void CarPlayer::FallOffEdgeDeath() {
  // A second edge contact must not start another fall and report another ending.
  if (hasFallen) return;
  if (penTr) penTr->emitting = false;
  hasFallen = true;
  sd::Log("CarPlayer - FallOffEdgeDeath");
  if (AudioManager* a = Audio()) a->PlayDelay("StarVoiceYell", 0.2f);
  M().allowShot = false;
  M().cameraStarted = false;
  // A fall during a climb or a barrier drop falls: neither may lift the
  // runner back to its height.
  goingUp = false;
  goingDown = false;
  // The counter can differ from the height shown, since steering changes it without writing y and
  // a finished drop resets it. Starting from the stored offset keeps the fall from jumping.
  offSetYCounter = OffsetY();
  // Both routines run side by side: the ending is reported after half a second while the runner
  // goes on sinking. A fall from 0 takes 1000 steps, and once Finished has switched following off,
  // WriteOffset places the runner itself.
  StartRoutine(FallRout());
  StartRoutine(FinishDelayRout());
}

sd::Routine CarPlayer::FallRout() {
  while (offSetYCounter > -1000) {
    co_await sd::Wait(0.01f);
    offSetYCounter -= 1;
    WriteOffsetY(offSetYCounter);
  }
}

void CarPlayer::Died() {
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 0);
  if (carCont) sd::Tween::RotateTo(carCont, {-90, 0, 0}).Local().Time(0.4f).Ease(sd::Ease::EaseInSine);
  sd::Log("Carplayer died ", gameObject().name());
  if (AudioManager* a = Audio()) a->Play("Failed");
  // Ends a climb or drop midway. Left running, a drop would keep writing carCont's angles against
  // the tween begun above.
  StopRoutine(DragOffsetRout);
  M().allowShot = false;
  // Following stops at once here, without waiting for the delayed Finished to do it.
  if (sp) sp->follow = false;
  M().cameraStarted = false;
  if (sp) SetFollowSpeed(0);
  StandStickmanIdle();
  StartRoutine(FinishDelayRout());
}

void CarPlayer::StandStickmanIdle() {
  if (stickman) {
    sd::Transform& t = stickman->transform();
    sd::Vec3 p = t.localPosition();
    p.y = 0;
    t.SetLocalPosition(p);
  }
  if (charAnimator) charAnimator->Play("Idle");
}

void CarPlayer::PlayBonusHit() {
  if (AudioManager* a = Audio()) {
    a->PlayDelay("BonusHitKnock", 0);
    a->PlayDelay("BonusHit", 0.5f);
  }
}

void CarPlayer::BrickStop() {
  hasEnded = true;
  sd::Log("BrickStopcrossedBonus ", crossedBonus);
  SetFollowSpeed(0);
  if (carCont) {
    sd::Transform& t = carCont->transform();
    sd::Vec3 p = t.localPosition();
    p.y = -15;
    t.SetLocalPosition(p);
  }
  M().allowShot = false;
  if (spreadCont) spreadCont->rotateTrue = false;
  // The carried people are freed whatever the level director does with the
  // ending. EndSeq takes each out of the list: walk a copy.
  const std::vector<sd::Ref<MoveablePlayer>> people = M().allPpl;
  for (const sd::Ref<MoveablePlayer>& p : people)
    if (p) p->EndSeq();
  // Reaching the wall counts as a success only if CrossedFinish came first.
  Finished(!crossedBonus, false);
}

void CarPlayer::BonusSign() {
  PlayBonusHit();
  // Freezes the vertical offset, so a climb still under way cannot lift the runner after the stop.
  StopRoutine(DragOffsetRout);
  sd::Log("CarPlkayer - BonusSign");
  M().allowShot = false;
  M().cameraStarted = false;
  SetFollowSpeed(0);
  StandStickmanIdle();
  // Hitting the sign is a success whatever crossedBonus and hasFinished say.
  Finished(false, false);
}

void CarPlayer::EndOfMainSpline() {
  sd::Log("EndOfMainSpline");
  if (!bonusComp) {
    // Switching to no track would leave the runner standing at the end of
    // the main one; it runs on instead.
    sd::LogWarning("CarPlayer " + gameObject().path() + ": EndOfMainSpline without a bonus track (bonusComp)");
    return;
  }
  // The camera flag goes down before the track changes and comes back 0.1 s later in
  // CameraBackRout, so the runner's move to the bonus track happens while it is off. Following is
  // likewise off until the new path is set and restarted.
  M().cameraStarted = false;
  sp->follow = false;
  sp->SetPath(bonusComp.get());
  sp->Restart(0);
  sp->follow = true;
  StartRoutine(CameraBackRout());
}

sd::Routine CarPlayer::CameraBackRout() {
  co_await sd::Wait(0.1f);
  M().cameraStarted = true;
}

}  // namespace game
