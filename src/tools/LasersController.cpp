/*
 * Controls an extending arm that can be cut, ground down, fed into a rail or used to grab objects,
 * along with two beams. armSize is the shared length: caps, cuts, the chipper, the rail and the
 * grab ray all write it, and ApplyArmLength or SetArmZ carries it to the scene. Some writers only
 * raise armStretch, and the next Update applies the length once. The piece in ahc is left behind
 * on a cut or at the end of a rail and then replaced, with lastAhc remembering it for removal.
 */
#include "tools/LasersController.h"

#include <cmath>

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "tools/ArmHolderController.h"
#include "tools/NetLine.h"
#include "tools/ObjClose.h"

namespace game {

namespace {

constexpr float kSegment = 9;

// Whole segments: the integer part of `length`, integer-divided by 9. Nothing
// below zero (a runner under the barrier top) and nothing beyond what an int holds.
int WholeSegments(double length) {
  // Written as a negated test so that NaN also gives 0. A length of 26.9 becomes 26 and then 2
  // segments, and the cap of 1e9 keeps the result within an int.
  if (!(length > 0)) return 0;
  const long long whole = static_cast<long long>(std::min(length, 1e9));
  return static_cast<int>(whole / 9);
}

void SetLocalZ(sd::GameObject* o, float z) {
  if (!o) return;
  sd::Transform& t = o->transform();
  sd::Vec3 p = t.localPosition();
  p.z = z;
  t.SetLocalPosition(p);
}

}  // namespace

void LasersController::Describe(sd::TypeBuilder<LasersController>& t) {
  SD_FIELDS(t, penPs, chipperPs, carPlayer, mainLaser, armHolder, armHolderPre, lookAtCont, hand, leftHome, leftEnd,
            rightHome, rightEnd, angleXDiff, minDist, laserLength, lookAtGround, angleMultiplierXup);
  SD_OPS(t, SetOrigs, LetGoNoodle, LetGoNoodleEnd, ResetNoodle, CapsHit, KillPreLog, ChipperOn, ChipperOff, RailOn,
         TurnRayOn, TurnRayOff, Dump, Drop, SetupLasers, ActivateLasers, DisableLasers, GetStartLasersPos,
         FollowOnLasers, MoveLasers, StartPenPs, StopPenPs, ClearPenPs);
}

// ------------------------------------------------------------------ creation

void LasersController::Awake() {
  if (sd::GameObject* c = gameObject().GetChild(0)) netLineL = c->GetComponent<NetLine>();
  if (sd::GameObject* c = gameObject().GetChild(1)) netLineR = c->GetComponent<NetLine>();
  NewPiece();
  // With both refs on the same piece, KillPreLog finds nothing to destroy until a piece has been
  // left behind.
  lastAhc = ahc;
  if (armHolder) armSize = armHolder->transform().localScale().z;
}

void LasersController::Start() {
  if (leftEnd) leftOrigLocal = leftEnd->transform().localPosition();
  if (rightEnd) rightOrigLocal = rightEnd->transform().localPosition();
}

void LasersController::NewPiece() {
  // Cleared first, so that if no new piece can be made ahc does not go on pointing at one already
  // left in the level.
  ahc = nullptr;
  if (!armHolderPre || !leftHome) {
    sd::LogWarning("LasersController " + gameObject().path() + ": no arm piece template or left home; no piece");
    return;
  }
  sd::GameObject* piece = sd::Instantiate(*armHolderPre, leftHome.get());
  ahc = piece->GetComponent<ArmHolderController>();
  if (!ahc) sd::LogWarning("LasersController: the arm piece template has no ArmHolderController");
  // A carried piece mirrors the arm behind it; it is shown once it is left.
  piece->SetActive(false);
}

// Must run before Dump or Drop, since RestorePose writes these values back without checking that
// they were taken.
void LasersController::SetOrigs() {
  if (armHolder) origArmScale = armHolder->transform().localScale();
  if (hand) {
    origHandPos = hand->transform().localPosition();
    origHandScale = hand->transform().localScale();
  }
}

// ------------------------------------------------------------------ every frame

void LasersController::Update() {
  if (lookAtGround && leftHome && lookAtCont) {
    const sd::Vec3 along = lookAtCont->transform().localPosition();
    // A zero vector has no direction to look along, so the previous rotation stays.
    if (glm::dot(along, along) > 0) leftHome->transform().SetLocalRotation(sd::math::LookRotation(along));
  }
  // A one-shot request: several raised before this point lead to a single resize using the latest
  // armSize.
  if (armStretch) {
    ApplyArmLength();
    armStretch = false;
  }
  bool tipped = false;
  // The tilt moves by a fixed step per frame and is clamped at either end. With a limit of -20 and
  // a step of 3, -18 goes to -21 and is set to -20; that last value is still written because
  // tipped is set in the same frame.
  if (goingUp) {
    angleX -= angleMultiplierXup;
    if (angleX <= angleXDiff) {
      angleX = angleXDiff;
      goingUp = false;
    }
    tipped = true;
  } else if (goingDown) {
    angleX += angleMultiplierXup;
    if (angleX >= 0) {
      angleX = 0;
      goingDown = false;
    }
    tipped = true;
  }
  if (tipped && mainLaser) {
    sd::Transform& t = mainLaser->transform();
    t.SetEulerAngles({angleX, t.eulerAngles().y, 0});
  }
  if (rayOn && target && leftHome) {
    sd::Transform& home = leftHome->transform();
    const sd::Vec3 to = target->transform().position();
    home.LookAt(to);
    const std::vector<sd::RaycastHit> hits = sd::Physics::RaycastAll(home.position(), home.forward(), laserLength);
    if (netLineL) netLineL->SetPositions(home.position(), to);
    // While the ray is on, the arm's length follows the distance to the target, but the arm itself
    // shows it only when a stretch is requested, as PickupRout does.
    armSize = glm::length(to - home.position());
    // One pick at a time: nothing while an object is held or on its way to be.
    if (laserFocus && !hasAnchor && !pickupRoutine.running()) {
      for (const sd::RaycastHit& hit : hits) {
        sd::GameObject* obj = hit.gameObject();
        if (!obj || !obj->CompareTag("PickupObj")) continue;
        ObjClose* oc = obj->GetComponent<ObjClose>();
        if (!oc || !oc->objActive) continue;
        // Marks the object as taken before the routine's first wait, so a later scan passes over
        // it.
        oc->objActive = false;
        objClose = oc;
        pickupRoutine = StartRoutine(PickupRout(hit));
        break;  // the first pickable the beam passes through, only
      }
    }
  }
}

void LasersController::ApplyArmLength() {
  if (!armHolder) return;
  sd::Transform& arm = armHolder->transform();
  sd::Vec3 s = arm.localScale();
  s.z = armSize;
  arm.SetLocalScale(s);
  const sd::Vec3 armPos = arm.localPosition();
  if (lookAtCont) {
    sd::Transform& l = lookAtCont->transform();
    // The far end of the arm lies at twice its z scale: with armSize 18, both the look-at point
    // and the hand go to z 36.
    l.SetLocalPosition({armPos.x, l.localPosition().y, 2 * armSize});
  }
  if (ahc) ahc->transform().SetLocalScale({s.x, s.y, armSize});
  if (hand) hand->transform().SetLocalPosition({armPos.x, armPos.y, 2 * armSize});
}

void LasersController::SetArmZ(float z) {
  if (!armHolder) return;
  sd::Transform& arm = armHolder->transform();
  sd::Vec3 s = arm.localScale();
  s.z = z;
  arm.SetLocalScale(s);
}

// ------------------------------------------------------------------ barriers, caps

void LasersController::LetGoNoodle(float dist) {
  // Drops a pending stretch, since the cut sets a new length here.
  armStretch = false;
  // The distance counts in segments, so its fraction is lost: 2.9 gives 26.1, then 26, then 2
  // segments, leaving armSize at 18 and capsHit at 2.
  const int n = WholeSegments(static_cast<double>(dist) * kSegment);
  armSize = kSegment * n;
  Manager::instance->capsHit = n;
  SetArmZ(armSize);
  SetLocalZ(lookAtCont.get(), 2 * armSize);
  if (ahc && carPlayer) ahc->LetGo(*carPlayer, dist);
  // Has to come before NewPiece, which overwrites ahc.
  lastAhc = ahc;
  NewPiece();
}

// The final cut: the arm is hidden and no new piece follows, so ahc still refers to the piece left
// here and KillPreLog does not destroy it.
void LasersController::LetGoNoodleEnd(float dist) {
  SetArmZ(0);
  if (armHolder) armHolder->SetActive(false);
  if (ahc && carPlayer) ahc->LetGo(*carPlayer, dist);
}

void LasersController::ResetNoodle() {
  // Cuts the length down to whole segments and recounts from it: 25 becomes 18 with capsHit 2.
  const int n = WholeSegments(armSize);
  armSize = kSegment * n;
  Manager::instance->capsHit = n;
  SetArmZ(armSize);
}

void LasersController::CapsHit() {
  Manager::instance->capsHit += 1;
  // A cap adds 10, more than one segment of 9, so length and count drift apart. From 18 with
  // capsHit 2, nine caps give 108 and a count of 11, which ResetNoodle would turn into 12.
  armSize += 10;
  armStretch = true;
}

void LasersController::KillPreLog() {
  // Only a piece that has been left behind: the one carried now stays.
  if (lastAhc && lastAhc != ahc) sd::Destroy(&lastAhc->gameObject());
}

// ------------------------------------------------------------------ chipper

void LasersController::ChipperOn() {
  // Any earlier run is stopped first; two at once would shorten the arm twice as fast.
  StopRoutine(ChipperRoutine);
  ChipperRoutine = StartRoutine(ChipperRout());
  if (chipperPs) chipperPs->Play();
}

sd::Routine LasersController::ChipperRout() {
  for (;;) {
    co_await sd::Wait(0.01f);
    armSize -= 1;
    ApplyArmLength();
    // Ends once less than one segment is left: from 27 it takes 19 steps to reach 8. Running out
    // counts as a failure unless the player has already finished.
    if (armSize < kSegment) {
      const bool fail = !(carPlayer && carPlayer->hasFinished);
      if (fail) sd::Log("Chipper end");
      if (chipperPs) chipperPs->Stop();
      if (carPlayer) carPlayer->ChipperEnd(fail);
      co_return;
    }
  }
}

void LasersController::ChipperOff() {
  // Stopping the routine early means ChipperEnd is not called for this run.
  StopRoutine(ChipperRoutine);
  if (chipperPs) chipperPs->Stop();
}

// ------------------------------------------------------------------ rail

void LasersController::RailOn() {
  StopRoutine(RailRoutine);
  ahcSize = 0;
  initialArmSize = armSize;
  // The eaten length grows into this piece, on the rail for all to see.
  if (ahc) ahc->gameObject().SetActive(true);
  RailRoutine = StartRoutine(RailRout());
}

sd::Routine LasersController::RailRout() {
  for (;;) {
    co_await sd::Wait(0.01f);
    armSize -= 3;
    // The piece's scale runs negative, so it grows the opposite way from the arm as the arm
    // shrinks. An arm of 27 is used up in nine steps and leaves the piece at -27.
    ahcSize -= 3;
    SetArmZ(armSize);
    if (ahc) {
      sd::Transform& t = ahc->transform();
      sd::Vec3 s = t.localScale();
      s.z = ahcSize;
      t.SetLocalScale(s);
    }
    if (armSize <= 0) {
      // The arm restarts with one segment in the same step that used it up. The piece must be let
      // go and remembered before NewPiece replaces it.
      armSize = kSegment;
      if (ahc && carPlayer) ahc->LetGoRail(*carPlayer);
      SetArmZ(kSegment);
      lastAhc = ahc;
      NewPiece();
      co_return;
    }
  }
}

// ------------------------------------------------------------------ grab ray

void LasersController::TurnRayOn(sd::GameObject* targetIs) {
  target = targetIs;
  if (netLineL) netLineL->StartLine();
  rayOn = true;
  laserFocus = true;
}

void LasersController::TurnRayOff() {
  if (netLineL) netLineL->StopLine();
  rayOn = false;
  laserFocus = false;
}

// The hit is taken by value because the routine outlives the list in Update that it came from.
sd::Routine LasersController::PickupRout(sd::RaycastHit hit) {
  const sd::Ref<sd::GameObject> obj = hit.gameObject();
  co_await sd::Wait(0);
  // The object may have gone in the frame between.
  if (!obj || obj->isPendingDestroy() || !objClose) co_return;
  sd::Log("HIT OBJ HERE");
  hasAnchor = true;
  // Read before PickedUp is called, so LetGoHeld can return the object to the parent it had when
  // it was hit.
  origParent = obj->parent();
  currentObj = obj;
  localHitPos = obj->transform().InverseTransformPoint(hit.point);
  objClose->PickedUp(target.get(), *this);
  Manager::instance->pickedUp = true;
  if (carPlayer) carPlayer->PickedUp();
  co_await sd::Wait(0.1f);
  // The next Update then stretches the arm to the distance last measured by the ray.
  armStretch = true;
}

void LasersController::RestorePose() {
  // A stretch still pending would overwrite the restored pose on the next Update.
  armStretch = false;
  if (armHolder) armHolder->transform().SetLocalScale(origArmScale);
  if (hand) {
    hand->transform().SetLocalPosition(origHandPos);
    hand->transform().SetLocalScale(origHandScale);
  }
}

void LasersController::LetGoHeld(bool thrown) {
  if (!hasAnchor) return;
  if (thrown)
    if (AudioManager* a = Audio()) a->Play("ShootObj");
  goingUp = false;
  goingDown = true;
  // A held object removed meanwhile has nothing left to put back.
  if (currentObj) currentObj->SetParent(origParent.get(), true);
  if (thrown && objClose) objClose->LetGo();
  hasAnchor = false;
  // Stops further picking but leaves rayOn alone, so a beam that is still on grabs nothing more
  // until TurnRayOn is called again.
  laserFocus = false;
}

void LasersController::Dump() {
  RestorePose();
  LetGoHeld(true);
}

void LasersController::Drop() {
  RestorePose();
  LetGoHeld(false);
}

// ------------------------------------------------------------------ twin beams

void LasersController::SetupLasers() {
  if (leftEnd) leftEnd->transform().SetLocalPosition(leftOrigLocal);
  if (rightEnd) rightEnd->transform().SetLocalPosition(rightOrigLocal);
}

void LasersController::ActivateLasers() {
  if (netLineL) netLineL->StartLine();
  if (netLineR) netLineR->StartLine();
}

void LasersController::DisableLasers() {
  if (netLineL) netLineL->StopLine();
  if (netLineR) netLineR->StopLine();
}

void LasersController::GetStartLasersPos() {
  // The ends return to their rest positions before their heights are recorded; in the other order
  // the last offset would become part of the new base.
  SetupLasers();
  FollowOnLasers();
}

void LasersController::FollowOnLasers() {
  // The base for a move takes x from the home and y from the end.
  if (leftHome) origXLeft = leftHome->transform().localPosition().x;
  if (leftEnd) origYLeft = leftEnd->transform().localPosition().y;
  if (rightHome) origXRight = rightHome->transform().localPosition().x;
  if (rightEnd) origYRight = rightEnd->transform().localPosition().y;
}

// Offsets are measured from the recorded base and do not add up over calls. The x offset is
// mirrored: with bases -3 and 3, moving by 2 puts the ends at -5 and 5. Each home turns after its
// end has moved, so that it faces the new position.
void LasersController::MoveLasers(sd::Vec2 moveAms) {
  if (leftEnd) {
    sd::Transform& e = leftEnd->transform();
    e.SetLocalPosition({origXLeft - moveAms.x, origYLeft + moveAms.y, e.localPosition().z});
    if (leftHome) leftHome->transform().LookAt(e.position(), sd::math::kUp);
  }
  if (rightEnd) {
    sd::Transform& e = rightEnd->transform();
    e.SetLocalPosition({origXRight + moveAms.x, origYRight + moveAms.y, e.localPosition().z});
    if (rightHome) rightHome->transform().LookAt(e.position(), sd::math::kUp);
  }
}

// ------------------------------------------------------------------ pen effect

void LasersController::StartPenPs() {
  if (penPs) penPs->Play();
}
void LasersController::StopPenPs() {
  if (penPs) penPs->Stop();
}
void LasersController::ClearPenPs() {
  if (penPs) penPs->Clear();
}

}  // namespace game
