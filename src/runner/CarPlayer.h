#pragma once
// CarPlayer: the runner. A path follower on the same object carries it along
// the level's track path; the runner switches following on and off, sets the
// follow speed and writes its lateral (x) and vertical (y) displacement into
// key 0 of the follower's path offset. Everything else it shows (body, tilts,
// drops) happens on child objects that the level template points it at.
//
// Contacts reach it through the trigger components on its children
// (runner/RunnerTriggers.h); every ending goes through Finished(), which hands
// the result to the level director through the KeyArea on the runner's parent.
//
// References to components of mechanics that are not part of this build yet
// (people container, pen, lasers, shape capture, wheels)
// are added with those mechanics.

#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Animator;
class Material;
class ParticleSystem;
class PathFollower;
class PathOffset;
class TrackPath;
class TrailRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class BoxCarrierCont;
class EggCont;
class KeyArea;
class LasersController;
class PatchController;
class PenController;
class PercentGridController;
class PushEnController;
class MoveablePlayer;
class ShapeTrigger;
class VisualShapeHolder;
class SlingController;
class SpreadCont;
class WheelsController;

class CarPlayer : public sd::Component {
 public:
  // ---- set by the level template (references) and public values
  sd::Ref<sd::TrackPath> bonusComp;          // the track switched to at the end of the main one
  sd::Ref<sd::GameObject> spawner;           // activated 0.5 s after level setup
  sd::Ref<sd::GameObject> climbPos;          // anchor the block carrier moves to during a climb
  int colorNum = 0;                          // caps of another colour are ignored
  sd::Ref<sd::TrailRenderer> penTr;          // stops emitting when the runner falls off an edge
  sd::Ref<SlingController> slingController;  // turned by steering
  sd::Ref<sd::GameObject> stickman;          // the character; the follow camera follows it
  sd::Ref<sd::Animator> charAnimator;
  sd::Ref<sd::GameObject> carCont;    // the visual container that tilts and drops
  sd::Ref<sd::GameObject> aimerCont;  // turned by steering
  sd::Ref<sd::GameObject> bodyCol;    // the body collider, activated when the run starts
  sd::Ref<sd::ParticleSystem> psMudL, psMudR, psTrackL, psTrackR, psTrackL_R, psTrackR_R;

  // ---- found on creation
  sd::Ref<sd::PathFollower> sp;
  sd::Ref<sd::PathOffset> offset;

  // ---- state (private to the runner in templates: not loadable)
  float offSetYCounter = 0;
  float offSetXCounter = 0;
  float lastOffSetCounter = -1;  // -1: the next drag takes the current lateral offset
  float roteSpeed = 0.3f;
  sd::Vec3 theRote{0};
  float zRote = 0;
  bool isMain = false;       // public
  bool isLaser = false;      // public: not on a track path
  float currentPercent = 0;  // public
  int winningPos = -1;       // public
  bool hasFinished = false;  // public: crossed the finish line
  bool hasFallen = false;
  bool hitBonus = false;     // public
  sd::Ref<KeyArea> keyArea;  // found on creation on the parent
  bool isFollowing = false;
  bool inMud = false;
  float accelPercent = 0;
  sd::Routine DragOffsetRout;  // the vertical offset routine
  float runSpeed = 70;
  bool goingUp = false;
  bool goingDown = false;
  bool inFlight = false;  // public
  bool stopMiniJump = false;
  bool dragOn = false;
  bool isJumping = false;  // public
  float normalMoveSpeed = 0.4f;
  float normalMoveSpeedDown = 0.5f;
  bool hasCleared = false;
  bool barrierDeath = false;
  bool railOn = false;   // public
  bool hitEnd = false;   // public
  bool onBlock = false;  // pushing a block: steering is ignored
  sd::Ref<sd::GameObject> currentBlock;
  bool engaged = false;  // public
  bool onBack = false;   // public
  sd::Ref<sd::GameObject> origBoxParent;
  sd::Vec3 origBoxLocalPos{0};
  sd::Vec3 origBoxLocalEuler{0};
  bool foldTriggerOn = true;  // public
  bool hasStarted = false;    // the speed rule runs only while true
  float jumpLimit = 0;
  float lastAngleAm = 0;
  float lastOffSetCounterY = 0;  // -1: the next drag takes the current vertical counter
  float moveXSpeed = 0.35f;
  float moveXSpeedDown = 0.5f;
  float carContAngleY = 0;
  float carContAngleX = 0;
  float angleMultiplierX = 10;
  bool crossedBonus = false;
  bool hasEnded = false;  // public: the brick wall stopped the runner

  // ---- hooks
  void Awake() override;
  void Update() override;

  // ---- start and small operations
  void StartPlayer();
  void GenSpawner();
  void ChangeTriggerGroup(int groupIs);
  void RestartWalk();
  void WinchBack();
  void SetUnfollow();
  void JumpFalse();
  void Accelerate(float percentIs);
  void DeAccelerate();
  void EnterMud();
  void ExitMud();
  void RoteCar();

  // ---- steering (forwarded by the level director from the drag pad)
  void PointerDown();
  void DragPlayerNew(float xDiff, float yDiff);
  void PointerUp();

  // ---- contacts
  void LetterTriggerHit();
  void BridgeTrigger();

  // ---- endings
  void Finished(bool fail, bool winchOn);
  sd::Routine FinishDelayRout();
  void CrossedFinish();
  void FinishedSetLean();
  void FallOffEdgeDeath();
  void Died();
  void BrickStop();
  void BonusSign();
  void EndOfMainSpline();

  // ---- the vertical offset routine, one tick every 0.01 s
  sd::Routine DragOffsetRoutine();
  void DragOffsetTick();
  // The speed rule of one frame for a tilt reading (Update runs it with
  // Tilt() while hasStarted).
  void SpeedRule(float tilt);

  // The runner's tilt about x, 0..180 degrees, as the speed rule reads it.
  float Tilt() const;

  // ---- tool rig (runner/CarPlayerRig.cpp)
  sd::Ref<LasersController> lasersController;   // the shape start point's rig
  sd::Ref<LasersController> lasersController0;  // every other rig step; may be the same rig
  void ChipperHit();
  void ChipperOff();
  void ChipperEnd(bool fail);
  void ChipperClear();
  void RailHit();
  void RailEnd();
  void RailEndHit();  // the arm met "RailEnd"
  void SideRailsEnter();
  void SideRailsExit();
  void TurnRayOn(sd::GameObject* target);
  void TurnRayOff();
  void StartPen();
  void StopPen();
  void ClearPen();
  void GetStartLasersPos();
  void FollowOnLasers();
  void MoveLasers(sd::Vec2 moveAms);
  void PickedUp();
  void StartLaserPlayer();
  static void DescribeRig(sd::TypeBuilder<CarPlayer>& t);
  // ---- end tool rig

  // ---- pen and shapes (runner/CarPlayerPen.cpp)
  sd::Ref<PenController> penController;          // set in the template; may stay empty
  sd::Ref<PercentGridController> pgc;            // the capture grid
  sd::Ref<ShapeTrigger> shapeTrigger;            // the capture volume
  sd::Ref<VisualShapeHolder> visualShapeHolder;  // the carried shape's slot
  bool pastSlingArea = false;                    // steering flags the pen's control clears
  bool left = false, right = false;
  void HitTop();
  void BarrierExit();
  void ExitPatch(PatchController* pc);
  void HitPatch(PatchController* pc);
  void CorrectPatch();
  void DelEnding();
  void OutOfInk();
  void Slicer(float sliceAmY);
  void ControlPen();
  void EnterStartTrigger();
  void EndCaptureStart();
  void EnterNewShapeTrigger(sd::GameObject* newShape);
  void EnterUnloadShapeTrigger();
  sd::Routine NewShapeRout(sd::Ref<sd::GameObject> newShape);
  static void DescribePen(sd::TypeBuilder<CarPlayer>& t);
  // ---- end pen and shapes

  // ---- carried people and crowd finish
  sd::Ref<SpreadCont> spreadCont;  // the rolling container of carried people
  void HitPickupPerson(MoveablePlayer* hitPerson);
  void SetBallZero();
  void DumpRow();
  void EndOfDump();
  void StartDive(float amIs);
  void StartMainDive(float amIs);
  void BeachBallPause();
  void BeachBallHit();
  void CrowdJumpHit(float bbHeight, bool goingDownBall);
  static void DescribePeople(sd::TypeBuilder<CarPlayer>& t);

  static void Describe(sd::TypeBuilder<CarPlayer>& t);

  // ---- block stack
  // The letter stack, climbs, gates, caps, barriers and push blocks
  // (runner/CarPlayerStack.cpp). On a second runner these leave the
  // player's camera and input flags alone.
  sd::Ref<BoxCarrierCont> boxCarrier;  // set in the template
  sd::Ref<EggCont> eggCont;            // set in the template

  void ClimbTriggerHit(int blocksAm);
  void RestartPlayer();
  void MultiGateHit(int amIs);
  void CapsHit(const std::shared_ptr<sd::Material>& capsMat, int colorIs);
  void BarrierDrop(float dist);
  void BarrierClear(float dist);
  void BarrierClearEnd(float dist);
  void BarrierDeath();
  void Straighten();
  void HitBarrier(sd::GameObject* blockIs, PushEnController* pec);
  void HitBack(CarPlayer* other);
  void ReleaseBarrier();
  // An ending has been accepted or is under way (the level director took
  // one, the brick wall stopped the runner, it fell or died at a barrier):
  // nothing reopens input or the camera any more.
  bool LevelOver() const;

 private:
  static void DescribeStack(sd::TypeBuilder<CarPlayer>& t);
  void StackAwake();
  sd::Routine RestartPlayerRout();
  void CallLasers(const char* op, float dist);
  // ---- end block stack

  // ---- second runner
 public:
  // A runner with isMain false on KeyArea child 3 (runner/CarPlayerOther.cpp).
  // Nothing in the game starts, steers or ends it: its template binds these.
  void StartOther();                    // following on at speed 4; no speed rule runs for it
  void UpdatePercent(float percentIs);  // its currentPercent
  void SetWinningPos(int posIs);        // its winningPos (the template ranks the runners)
  void OtherFinished();                 // following off; the level goes on
 private:
  static void DescribeOther(sd::TypeBuilder<CarPlayer>& t);
  // ---- end second runner

 public:
  // ---- winch wheels
 public:
  sd::Ref<WheelsController> wheelsCont;  // set in the template: the four wheels WinchBack spins backward
  void SpinWheelsBack();
  static void DescribeWheels(sd::TypeBuilder<CarPlayer>& t);

 private:
  sd::Routine PickupRout(sd::Ref<MoveablePlayer> person);
  sd::Routine BeachBallFallRout();
  sd::Routine FallRout();
  sd::Routine CameraBackRout();
  void SetFollowSpeed(float s);
  float FollowSpeed() const;
  void WriteOffset(sd::Vec2 o);
  void WriteOffsetY(float y);
  float OffsetY() const;
  // The stickman back on the car's floor, standing idle (a stop or a death).
  void StandStickmanIdle();
  // The knock and the chime of hitting the bonus sign.
  void PlayBonusHit();
};

// The aiming object that steering turns with the runner's aimer.
class SlingController : public sd::Component {
 public:
  static void Describe(sd::TypeBuilder<SlingController>& t) {}
};

}  // namespace game
