#pragma once
// LasersController: the tool rig the runner carries.
//
// - The arm: a bar whose local z scale is `armSize`; barriers cut it to whole
//   segments of 9 and leave a piece behind, a chipper eats 1 every 0.01 s and
//   ends the level below one segment, a rail eats 3 every 0.01 s into a piece
//   that stays on the rail.
// - The grab ray: a beam from the left home to a target; the first "PickupObj"
//   it passes through flies to the target and is held until thrown or dropped.
// - The twin beams: two lines from the homes to their ends, moved by drag amounts.
// - The pen effect, played and stopped by the pen levels.
//
// Layout it expects (set in the template): child 0 and child 1 carry the left
// and right NetLine; `armHolder` is the arm, `armHolderPre` a template with an
// ArmHolderController; `leftHome` parents the arm pieces.

#include "platform/math/Math.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class ArmHolderController;
class CarPlayer;
class NetLine;
class ObjClose;

class LasersController : public sd::Component {
 public:
  // ---- set by the template
  sd::Ref<sd::ParticleSystem> penPs;
  sd::Ref<sd::ParticleSystem> chipperPs;
  sd::Ref<CarPlayer> carPlayer;
  sd::Ref<sd::GameObject> mainLaser;     // housing, tipped back to x 0 after a throw
  sd::Ref<sd::GameObject> armHolder;     // the arm
  sd::Ref<sd::GameObject> armHolderPre;  // template of an arm piece
  sd::Ref<sd::GameObject> lookAtCont;
  sd::Ref<sd::GameObject> hand;
  sd::Ref<sd::GameObject> leftHome, leftEnd;
  sd::Ref<sd::GameObject> rightHome, rightEnd;
  float angleXDiff = -30;
  float minDist = 1;

  // ---- found or made on creation
  sd::Ref<ArmHolderController> ahc;      // the piece carried now
  sd::Ref<ArmHolderController> lastAhc;  // the piece left behind last
  sd::Ref<NetLine> netLineL;             // child 0: left beam and grab ray
  sd::Ref<NetLine> netLineR;             // child 1

  // ---- state
  float origXLeft = 0, origYLeft = 0, origXRight = 0, origYRight = 0;
  sd::Vec3 leftOrigLocal{0}, rightOrigLocal{0};
  bool rayOn = false;
  bool hasAnchor = false;   // an object is held
  bool laserFocus = false;  // the ray may pick objects
  float laserLength = 100;
  sd::Ref<sd::GameObject> currentObj;
  sd::Ref<sd::GameObject> origParent;
  sd::Ref<ObjClose> objClose;
  bool goingUp = false, goingDown = false;
  float angleX = 0;
  bool armStretch = false;
  float armSize = 0;
  sd::Vec3 origArmScale{1}, origHandScale{1}, origHandPos{0};
  sd::Vec3 localHitPos{0};
  sd::Ref<sd::GameObject> target;
  sd::Routine ChipperRoutine, RailRoutine;
  sd::Routine pickupRoutine;  // a pick-up between the hit and the hold
  float ahcSize = 0;
  bool lookAtGround = true;
  float angleMultiplierXup = 3;
  float initialArmSize = 0;

  void Awake() override;
  void Start() override;
  void Update() override;

  // ---- the arm
  void SetOrigs();
  void LetGoNoodle(float dist);
  void LetGoNoodleEnd(float dist);
  void ResetNoodle();
  void CapsHit();
  void KillPreLog();
  void ChipperOn();
  void ChipperOff();
  void RailOn();
  sd::Routine ChipperRout();
  sd::Routine RailRout();
  void ApplyArmLength();

  // ---- the grab ray
  void TurnRayOn(sd::GameObject* targetIs);
  void TurnRayOff();
  void Dump();
  void Drop();
  sd::Routine PickupRout(sd::RaycastHit hit);

  // ---- the twin beams
  void SetupLasers();
  void ActivateLasers();
  void DisableLasers();
  void GetStartLasersPos();
  void FollowOnLasers();
  void MoveLasers(sd::Vec2 moveAms);

  // ---- the pen effect
  void StartPenPs();
  void StopPenPs();
  void ClearPenPs();

  static void Describe(sd::TypeBuilder<LasersController>& t);

 private:
  void NewPiece();
  void RestorePose();
  void LetGoHeld(bool thrown);
  void SetArmZ(float z);
};

}  // namespace game
