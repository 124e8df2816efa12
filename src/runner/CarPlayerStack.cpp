// The runner's block stack: climbs that it scales by laying the blocks it
// carries, gates that shrink its egg, caps of its colour, barriers that drop
// it, clear it or kill it, and push blocks that it pushes ahead. The trigger
// components (runner/RunnerTriggers.cpp) call these.
#include <array>

#include "audio/AudioManager.h"
#include "core/KeyArea.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "level_objects/StackObjects.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "runner/StackCarrier.h"
#include "tools/LasersController.h"

namespace game {

namespace {
// Callers need the Manager to exist already, because the reference is taken straight from
// instance.
Manager& M() { return *Manager::instance; }
}  // namespace

void CarPlayer::DescribeStack(sd::TypeBuilder<CarPlayer>& t) {
  SD_FIELDS(t, boxCarrier, eggCont);
  SD_OPS(t, ClimbTriggerHit, RestartPlayer, MultiGateHit, BarrierDrop, BarrierClear, BarrierClearEnd, BarrierDeath,
         Straighten, HitBarrier, HitBack, ReleaseBarrier);
  // The cap's material is not used; bindings pass the colour only.
  t.Op("CapsHit", [](CarPlayer& c, int colorIs) { c.CapsHit(nullptr, colorIs); });
}

// Creation: where the carrier goes back to after a climb.
void CarPlayer::StackAwake() {
  // This must run before the first climb: ClimbTriggerHit moves the carrier to another parent, and
  // RestartPlayerRout can only put it back from the values saved here.
  if (!boxCarrier) return;
  sd::Transform& t = boxCarrier->transform();
  origBoxParent = boxCarrier->gameObject().parent();
  origBoxLocalPos = t.localPosition();
  origBoxLocalEuler = t.localEulerAngles();
}

bool CarPlayer::LevelOver() const {
  // The runner's own flags are enough to end the level for it. The level manager is asked only if
  // none is set, and without a key area or level manager the answer is false. hasFinished is not
  // part of this test, so callers that care about it check it themselves.
  if (hasEnded || hasFallen || barrierDeath) return true;
  const LevelManager* lm = keyArea ? keyArea->levelManager.get() : nullptr;
  return lm && lm->levelEnded();
}

void CarPlayer::CallLasers(const char* op, float dist) {
  if (!lasersController0) return;
  const std::array<sd::Value, 1> args{sd::Value(dist)};
  // The operation is found by its name at run time, so the compiler won't catch a misspelled or
  // renamed one. The distance is its only argument.
  sd::CallOperation(*lasersController0, op, args);
}

// ------------------------------------------------------------------ climbs

void CarPlayer::ClimbTriggerHit(int blocksAm) {
  sd::Log("ClimbTrigger Hit ");
  // Only the main runner holds the camera; a second runner's climb must not stop the view of the
  // first.
  if (isMain) M().cameraStarted = false;
  SetFollowSpeed(0);
  if (charAnimator) charAnimator->Play("Idle");
  const float y = OffsetY() + 3.7f;
  WriteOffsetY(y);
  offSetYCounter = y;
  // The limit is counted from the already lifted height. From an offset of 1 with 3 blocks, y is
  // 4.7 and the limit is 4.7 + 11.1 = 15.8.
  jumpLimit = y + static_cast<float>(blocksAm) * 3.7f;
  if (boxCarrier) {
    if (climbPos) {
      boxCarrier->gameObject().SetParent(climbPos.get(), false);
      // Zeroing the local position and angles after the parent change puts the carrier exactly on
      // climbPos, whatever pose it had on the runner.
      boxCarrier->transform().SetLocalPosition({0, 0, 0});
      boxCarrier->transform().SetLocalEulerAngles({0, 0, 0});
    } else {
      sd::LogWarning("CarPlayer " + gameObject().path() +
                     ": a climb without climbPos lays its blocks where the carrier is");
    }
    boxCarrier->StartRoutine(boxCarrier->GoingUp(blocksAm));
  } else {
    sd::LogWarning("CarPlayer " + gameObject().path() + ": a climb without a block carrier (boxCarrier) lays nothing");
  }
  // Set even without a carrier, so the runner still climbs. BarrierDrop, BarrierClearEnd and
  // BarrierDeath clear it.
  goingUp = true;
}

void CarPlayer::RestartPlayer() { StartRoutine(RestartPlayerRout()); }

// The end of a climb: the carrier goes back, the runner runs on and steps
// down by one block less than the climb's first lift.
sd::Routine CarPlayer::RestartPlayerRout() {
  co_await sd::Wait(0);
  // A carrier that had no parent at creation stays where the climb left it.
  if (boxCarrier && origBoxParent) {
    boxCarrier->gameObject().SetParent(origBoxParent.get(), false);
    boxCarrier->transform().SetLocalPosition(origBoxLocalPos);
    boxCarrier->transform().SetLocalEulerAngles(origBoxLocalEuler);
  }
  // LevelOver is asked after the wait, so a runner that died or ended in the meantime does not
  // restart the camera.
  if (isMain && !LevelOver()) M().cameraStarted = true;
  co_await sd::Wait(0);
  if (charAnimator) charAnimator->Play("JoggingBox");
  SetFollowSpeed(runSpeed);
  co_await sd::Wait(0.2f);
  // The drop comes 0.2 seconds after the runner sets off: an offset of 15.8 becomes 11.1.
  // offSetYCounter is not updated here.
  WriteOffsetY(OffsetY() - 4.7f);
}

// ------------------------------------------------------------------ gates and caps

// The gate's value does not change what it does: every gate shrinks the egg.
void CarPlayer::MultiGateHit(int /*amIs*/) {
  if (eggCont)
    eggCont->Reduce();
  else
    sd::LogWarning("CarPlayer " + gameObject().path() + ": a gate without an egg (eggCont) shrinks nothing");
}

void CarPlayer::CapsHit(const std::shared_ptr<sd::Material>& /*capsMat*/, int /*colorIs*/) {
  // Both arguments are ignored, so a cap of whatever colour has the same effect: the pickup sound.
  if (AudioManager* a = Audio()) a->Play("PencilPickup");
}

// ------------------------------------------------------------------ barriers

void CarPlayer::BarrierDrop(float /*dist*/) {
  // Once barrierDeath is set, the late barrier hooks return early, so they can't set a dead runner
  // moving again.
  if (barrierDeath) return;
  if (charAnimator) charAnimator->SetFloat("RunSpeed", 1);
  // goingUp and goingDown are switched together so that the runner is not both climbing and
  // falling.
  goingUp = false;
  goingDown = true;
  if (isMain && keyArea) keyArea->ChangeSmoothSpeed(4);
}

void CarPlayer::BarrierClear(float dist) {
  sd::Log("BarrierClear barrierDeath ", barrierDeath);
  if (barrierDeath) return;
  isJumping = false;
  hasCleared = true;
  // Steering goes back to its normal values here, in contrast to BarrierClearEnd, which keeps a
  // slow 0.2 for moveXSpeedDown and also starts a descent.
  angleMultiplierX = 10;
  moveXSpeed = normalMoveSpeed;
  moveXSpeedDown = normalMoveSpeedDown;
  SetFollowSpeed(runSpeed);
  CallLasers("LetGoNoodle", dist);
}

void CarPlayer::BarrierClearEnd(float dist) {
  sd::Log("BarrierClear barrierDeath ", barrierDeath);
  if (barrierDeath) return;
  isJumping = false;
  hasCleared = true;
  moveXSpeed = normalMoveSpeed;
  // The end barrier sends the runner on at 40 in place of runSpeed.
  SetFollowSpeed(40);
  CallLasers("LetGoNoodleEnd", dist);
  goingUp = false;
  goingDown = true;
  angleMultiplierX = 2;
  moveXSpeedDown = 0.2f;
}

void CarPlayer::BarrierDeath() {
  sd::Log("BarrierDeath hasCleared ", hasCleared);
  goingUp = false;
  goingDown = false;
  // From here LevelOver answers true, which keeps ReleaseBarrier and EnterStartTrigger from
  // opening the input again.
  barrierDeath = true;
  SetFollowSpeed(0);
  StartRoutine(FinishDelayRout());
}

void CarPlayer::Straighten() {
  if (isJumping || barrierDeath) return;
  SetFollowSpeed(3);
  if (carCont) {
    sd::Transform& t = carCont->transform();
    const sd::Vec3 e = t.eulerAngles();
    // Only the turn about the vertical axis is removed; the tilt about x and z stays.
    t.SetEulerAngles({e.x, 0, e.z});
  }
}

// ------------------------------------------------------------------ push blocks

void CarPlayer::HitBarrier(sd::GameObject* blockIs, PushEnController* pec) {
  engaged = true;
  if (isMain) M().allowShot = false;
  currentBlock = blockIs;
  if (AudioManager* a = Audio()) a->Stop("LaserCutLoop");
  if (charAnimator) charAnimator->Play("Push");
  // A missing controller counts as size 0, so the runner pushes on at speed 4. A size other than 0
  // stops it, for example enSize 2 gives speed 0.
  const int enSize = pec ? pec->enSize : 0;
  sd::Log("pec.enSize ", enSize);
  sp->follow = true;
  onBlock = true;
  SetFollowSpeed(enSize != 0 ? 0 : 4);
  // The block becomes a child of the runner, so it moves along with it while being pushed.
  if (blockIs) blockIs->SetParent(&gameObject(), true);
}

void CarPlayer::HitBack(CarPlayer* other) {
  sd::Log("HitBack ", other ? other->gameObject().name() : std::string());
  onBack = true;
  if (charAnimator) charAnimator->Play("Push");
  if (isMain) M().allowShot = false;
  // The runner behind shares the block of the one in front; with no other runner it has none.
  currentBlock = other ? other->currentBlock : nullptr;
  sp->follow = true;
  SetFollowSpeed(0);
}

void CarPlayer::ReleaseBarrier() {
  lastOffSetCounter = offSetXCounter;
  // A runner that joined through HitBack keeps its onBlock value.
  if (!onBack) onBlock = false;
  if (!isMain || LevelOver()) return;
  // The drag pad then takes the finger's present position as its new origin, so a finger held down
  // during the push doesn't make the runner jump sideways.
  M().resetOrigs = true;
  M().allowShot = true;
}

}  // namespace game
