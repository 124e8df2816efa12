// The tool rig on a running runner: the arm's cuts, the chipper and the rail,
// the housing, the grab ray's pick-up and throw, the twin beams, the level
// lasers and the laser zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/assets/Instantiate.h"
#include "platform/path/PathFollower.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"
#include "runner/CarPlayer.h"
#include "runner/RunnerWorld.h"
#include "support/TestWorld.h"
#include "tools/ArmHolderController.h"
#include "tools/LaserManager.h"
#include "tools/LasersController.h"
#include "tools/NetLine.h"
#include "tools/ObjClose.h"
#include "tools/RigTriggers.h"

namespace game::test {
namespace {

// Steps a small scene frame by frame and compares what the tool rig did, read from object state
// and from the trace of logs, sounds and runner endings. RigWorld loads the scene and hands out
// the runner, its rig and the manager; a test calls a rig or runner method, or puts a volume in
// the way, then runs whole frames and checks. A frame lasts 1/30 s, so delays are checked as frame
// counts: 0.4 s is 12 frames. A routine started between frames uses the next frame for its start
// and takes its first step in the one after, which is why many tests step once before they count.
class RigWorld {
 public:
  // The 0.2 s is six frames, run before the test body starts. The rig then stands at arm size 18,
  // the start value behind the numbers in the chipper, cap and rail tests.
  RigWorld() : w(sd::test::Fixture("tools/fixtures/rig")) {
    w.LoadScene("scene.json");
    w.Seconds(0.2);
  }
  sd::test::TestWorld w;

  CarPlayer& runner() { return *w.scene().Find("LevelManager")->GetComponent<LevelManager>()->carPlayer; }
  // Dereferences lasersController0 unchecked, so it needs a runner that has a rig. The test of a
  // runner without one uses RunnerWorld instead.
  LasersController& rig() { return *runner().lasersController0; }
  Manager& manager() { return *Manager::instance; }
  // The arm's size as drawn, which can lag behind rig().armSize: after CapsHit the field is 28 at
  // once while this still gives 18 until the next frame.
  float ArmZ() { return rig().armHolder->transform().localScale().z; }
  void Step(int frames = 1) { w.Frames(frames); }

  // Frame of the first matching record, or -1 when there is none. A later repeat doesn't show
  // here, so tests that care about repeats use Count as well.
  int64_t FrameOf(std::string_view kind, std::string_view key, std::string_view text) const {
    const sd::TraceRecord* r = w.trace.First(kind, key, text);
    return r ? r->frame : -1;
  }
  int Count(std::string_view kind, std::string_view key, std::string_view text) const {
    return static_cast<int>(w.trace.Of(kind, key, text).size());
  }
  // One entry per ending of the runner, in trace order, true for a failed level. Runner records
  // without a "fail" value are passed over, so {true} means exactly one ending, and a failed one.
  std::vector<bool> Endings() const {
    std::vector<bool> out;
    for (const sd::TraceRecord* r : w.trace.Of("runner", "name", "CarPlayer"))
      if (const sd::TraceValue* v = r->Find("fail")) out.push_back(std::get<bool>(*v));
    return out;
  }
  // The frame just run (the trace's frame of what happened in it).
  int64_t frame() const { return sd::Time::frameCount() - 1; }

  // A static trigger volume `ahead` units in front of the runner.
  sd::GameObject* Volume(const std::string& name, const std::string& tag, float ahead, sd::Vec3 size = {4, 4, 4}) {
    sd::GameObject* o = w.scene().CreateObject(name);
    if (!tag.empty()) o->SetTag(tag);
    const sd::Vec3 at = runner().transform().position();
    o->transform().SetPosition({at.x, at.y + 1, at.z + ahead});
    auto* box = o->AddComponent<sd::BoxCollider>();
    box->SetTrigger(true);
    box->SetSize(size);
    return o;
  }

  // A pickable object (tag "PickupObj", kinematic body, box) at a world position.
  sd::GameObject* Pickable(sd::Vec3 at, const std::string& name = "Ball") {
    sd::GameObject* o = w.scene().CreateObject(name);
    o->SetTag("PickupObj");
    o->transform().SetPosition(at);
    auto* rb = o->AddComponent<sd::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    o->AddComponent<sd::BoxCollider>()->SetSize({1, 1, 1});
    o->AddComponent<ObjClose>();
    return o;
  }
};

// ------------------------------------------------------------------ the arm

TEST(RigTest, ArmCutsToWholeSegments) {
  struct Row {
    const char* what;
    float armBefore, dist;
    bool reset;  // ResetNoodle instead of LetGoNoodle
    float arm;
    // The segments kept, which the manager holds as its cap count: arm 18 goes with 2 caps.
    int capsHit;
  } rows[] = {
      {"barrier 2.5 above", 27, 2.5f, false, 18, 2},
      {"barrier 0.9 above", 27, 0.9f, false, 0, 0},
      {"barrier below the runner", 27, -9.5f, false, 0, 0},
      {"barrier 1.0 above", 27, 1.0f, false, 9, 1},
      {"reset 26", 26, 0, true, 18, 2},
      {"reset 8.9", 8.9f, 0, true, 0, 0},
      {"reset negative", -4, 0, true, 0, 0},
  };
  for (const Row& r : rows) {
    // A new world for each row, because a cut changes the arm, the cap count and the carried
    // piece, and the expected values are absolute.
    RigWorld rw;
    LasersController& rig = rw.rig();
    rig.armSize = r.armBefore;
    if (r.reset)
      rig.ResetNoodle();
    else
      rig.LetGoNoodle(r.dist);
    EXPECT_EQ(rig.armSize, r.arm) << r.what;
    EXPECT_EQ(rw.ArmZ(), r.arm) << r.what;
    EXPECT_EQ(rw.manager().capsHit, r.capsHit) << r.what;
    if (!r.reset) {
      // The look-at point sits at twice the arm's size, so it has to move with each cut: arm 18
      // puts it at 36.
      EXPECT_EQ(rig.lookAtCont->transform().localPosition().z, 2 * r.arm) << r.what;
    }
  }
}

// A carried piece hangs under leftHome. A barrier moves it to the runner's own parent, so that it
// stays behind in the level, lowers it by the barrier's distance and notes it in lastAhc; a new
// piece then takes its place in ahc.
TEST(RigTest, ABarrierLeavesThePieceLoweredInTheLevelAndTakesANewOne) {
  RigWorld rw;
  LasersController& rig = rw.rig();
  ArmHolderController* first = rig.ahc.get();
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->gameObject().activeSelf());  // carried pieces are hidden behind the arm
  // Read before the cut, since the piece's height afterwards is checked against it: 2.5 lower.
  const float y = first->transform().position().y;
  rig.LetGoNoodle(2.5f);
  EXPECT_EQ(first->gameObject().parent(), rw.runner().gameObject().parent());
  EXPECT_TRUE(first->gameObject().activeSelf());
  EXPECT_NEAR(first->transform().position().y, y - 2.5f, 1e-4);
  EXPECT_EQ(rig.lastAhc.get(), first);
  ASSERT_TRUE(rig.ahc);
  EXPECT_NE(rig.ahc.get(), first);
  EXPECT_EQ(rig.ahc->gameObject().parent(), rig.leftHome.get());
  EXPECT_TRUE(rw.w.Logged(""));

  // KillPreLog removes the piece left last, and never the one carried.
  sd::Ref<ArmHolderController> carried = rig.ahc;
  rig.KillPreLog();
  rw.Step();
  EXPECT_FALSE(rig.lastAhc);
  EXPECT_TRUE(carried);
  // Makes the piece left last and the piece carried the same object. KillPreLog must then leave it
  // alone, or the rig would lose the piece it still holds.
  rig.lastAhc = carried;
  rig.KillPreLog();
  rw.Step();
  EXPECT_TRUE(carried);
}

// Unlike LetGoNoodle, the end variant switches the arm holder off and takes the arm to 0. With
// distance 0 the piece is left at the height it was carried at.
TEST(RigTest, TheLastBarrierLeavesTheWholeArm) {
  RigWorld rw;
  LasersController& rig = rw.rig();
  ArmHolderController* piece = rig.ahc.get();
  const float y = piece->transform().position().y;
  rig.LetGoNoodleEnd(0);
  EXPECT_EQ(rw.ArmZ(), 0);
  EXPECT_FALSE(rig.armHolder->activeSelf());
  EXPECT_EQ(piece->gameObject().parent(), rw.runner().gameObject().parent());
  EXPECT_NEAR(piece->transform().position().y, y, 1e-4);
}

// CapsHit changes the count and the target size at once but leaves the drawn arm to the frame
// step, which also clears armStretch. Arm, hand, look-at point and carried piece then move
// together: 18 + 10 = 28, with the hand and the look-at point at 2 * 28 = 56.
TEST(RigTest, ACapGrowsTheArmByTenOnTheNextFrame) {
  RigWorld rw;
  LasersController& rig = rw.rig();
  const int caps = rw.manager().capsHit;
  rig.CapsHit();
  EXPECT_EQ(rw.manager().capsHit, caps + 1);
  EXPECT_EQ(rig.armSize, 28);
  EXPECT_EQ(rw.ArmZ(), 18);  // applied by the frame step
  rw.Step();
  EXPECT_EQ(rw.ArmZ(), 28);
  EXPECT_FALSE(rig.armStretch);
  EXPECT_EQ(rig.hand->transform().localPosition().z, 56);
  EXPECT_EQ(rig.lookAtCont->transform().localPosition().z, 56);
  EXPECT_EQ(rig.ahc->transform().localScale().z, 28);
}

// ------------------------------------------------------------------ chipper

TEST(RigTest, AChipperEatsOneAFrameAndFailsTheLevelBeforeTheFinish) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step();
  LasersController& rig = rw.rig();
  cp.ChipperHit();
  // The runner is slowed to 5 for as long as the chipper works; leaving it brings back runSpeed.
  EXPECT_EQ(cp.sp->followSpeed, 5);
  EXPECT_TRUE(rig.chipperPs->isPlaying());
  rw.Step();  // the frame of the call: the first step is 0.01 s later
  // The base for the frame checks below. The arm is still 18 here, as this frame went into
  // starting the routine.
  const int64_t start = rw.frame();
  std::vector<float> seen;
  for (int i = 0; i < 12; ++i) {
    rw.Step();
    seen.push_back(rig.armSize);
  }
  // 0.01 s a step, at most one step a frame: 17, 16, ... 8 on the 10th frame.
  EXPECT_EQ(seen, (std::vector<float>{17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 8, 8}));
  // Ten steps take 18 down to 8, and the end is handled in the frame of the last step, not one
  // later.
  EXPECT_EQ(rw.FrameOf("log", "text", "Chipper end"), start + 10);
  EXPECT_EQ(rw.FrameOf("log", "text", "CarPlkayer - BonusSign"), start + 10);
  EXPECT_FALSE(rig.chipperPs->isPlaying());
  EXPECT_FALSE(rw.manager().allowShot);
  EXPECT_FALSE(rw.manager().cameraStarted);
  EXPECT_EQ(rw.Count("sound", "name", "BonusHit"), 0);
  rw.Step(15);
  EXPECT_EQ(rw.Endings(), std::vector<bool>{true});
  // The failed ending follows the chipper's end by 0.5 s, which is 15 frames.
  EXPECT_EQ(rw.FrameOf("runner", "op", "Finished"), start + 10 + 15);
}

// With hasFinished set, the same chipper end counts as a win: no "Chipper end" log, two bonus
// sounds and an ending that isn't a failure.
TEST(RigTest, AChipperAfterTheFinishPaysTheBonus) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  cp.hasFinished = true;
  // One segment exactly, so a single step to 8 ends the routine and the test needn't wait for ten.
  rw.rig().armSize = 9;
  cp.ChipperHit();
  // The frame that starts the routine, then its one step from 9 to 8. The frame read next is
  // therefore the chipper's end.
  rw.Step(2);
  const int64_t end = rw.frame();
  EXPECT_FALSE(rw.w.Logged("Chipper end"));
  rw.Step(16);
  EXPECT_EQ(rw.FrameOf("sound", "name", "BonusHitKnock"), end + 1);  // a delay of 0 s: the next frame
  EXPECT_EQ(rw.FrameOf("sound", "name", "BonusHit"), end + 15);
  EXPECT_EQ(rw.Endings(), std::vector<bool>{false});
}

// Covers the two ways a running chipper routine is stopped: by a new ChipperHit, which replaces
// it, and by the arm's volume leaving an object named "Chipper", which ends it and swaps the
// chipper particles for the pen's.
TEST(RigTest, LeavingTheChipperStopsItAndASecondStartRestartsIt) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step();
  cp.sp->follow = false;  // the arm stays inside
  LasersController& rig = rw.rig();
  sd::GameObject* chipper = rw.Volume("Chipper", "", 6, {4, 4, 4});
  // The arm has to be inside the volume before anything else happens, since a leave needs an enter
  // first.
  rw.Step();  // the arm is inside
  cp.ChipperHit();
  cp.ChipperHit();  // the first routine stops: still one step a frame
  // One frame to start and three steps: 18 - 3 = 15. Two routines side by side would have taken 6
  // and left 12.
  rw.Step(4);
  EXPECT_EQ(rig.armSize, 15);
  rw.w.scene().Destroy(chipper);
  // A removed volume sends no leave; the arm's volume leaving one does.
  sd::GameObject* second = rw.Volume("Chipper", "", 6, {4, 4, 4});
  rw.Step();
  const float before = rig.armSize;
  // Moving the volume far away gives the physics step a real leave, because the runner itself
  // stands still in this test.
  second->transform().SetPosition({0, -500, 0});
  rw.Step();
  EXPECT_FALSE(rig.ChipperRoutine.running());
  EXPECT_EQ(cp.sp->followSpeed, cp.runSpeed);
  EXPECT_FALSE(rig.chipperPs->isPlaying());
  EXPECT_TRUE(rig.penPs->isPlaying());
  rw.Step(5);
  // An upper bound, not an exact size: a step may still fall in the frame of the leave. A routine
  // that ran on would take one in each of the six frames since the value was read.
  EXPECT_LE(before - rig.armSize, 2);
  EXPECT_TRUE(rw.Endings().empty());
}

TEST(RigTest, TheArmMeetingASlicerCutsThePen) {
  RigWorld rw;
  rw.runner().sp->follow = false;
  sd::GameObject* v = rw.Volume("Slicer", "", 6);
  // Shifted half a unit sideways, which is the number the log is expected to carry. With the
  // volume dead ahead the offset would be 0 and the check would prove less.
  v->transform().SetPosition(v->transform().position() + sd::Vec3(0.5f, 0, 0));
  rw.Step(2);
  EXPECT_EQ(rw.Count("log", "text", "Slicer enter 0.5"), 1);
  EXPECT_EQ(rw.Count("log", "text", "Car player slicer"), 1);  // the runner's pen cut (no pen here: nothing more)
}

// The volume surrounds the runner, so it is met without any movement. 13 holds one whole segment,
// so 9 stays with one cap, and the volume's collider is switched off so that it can't cut a second
// time.
TEST(RigTest, ChipperClearCutsTheArmToWholeSegments) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  rw.rig().armSize = 13;
  sd::GameObject* v = rw.Volume("ChipperClear", "", 0);
  rw.Step(2);
  EXPECT_EQ(rw.rig().armSize, 9);
  EXPECT_EQ(rw.manager().capsHit, 1);
  EXPECT_FALSE(v->GetComponent<sd::BoxCollider>()->enabled());
  (void)cp;
}

// ------------------------------------------------------------------ rail

TEST(RigTest, ARailEatsThreeAStepIntoAPieceLeftOnTheRail) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step();
  LasersController& rig = rw.rig();
  // Kept from before the rail, because rig.ahc points at a new piece once this one is let go.
  ArmHolderController* piece = rig.ahc.get();
  cp.RailHit();
  EXPECT_TRUE(cp.railOn);
  EXPECT_FALSE(cp.hitEnd);
  EXPECT_TRUE(cp.goingDown);
  EXPECT_FLOAT_EQ(cp.moveXSpeedDown, 0.2f);
  EXPECT_EQ(cp.angleMultiplierX, 0);
  EXPECT_EQ(rig.initialArmSize, 18);
  // Carried pieces are hidden, so the rail has to show this one before it can be seen growing.
  EXPECT_TRUE(piece->gameObject().activeSelf());
  rw.Step();  // the frame of the call
  std::vector<float> arm, pieceZ;
  for (int i = 0; i < 6; ++i) {
    rw.Step();
    arm.push_back(rig.armSize);
    pieceZ.push_back(rig.ahcSize);
  }
  // The sixth step would take the arm from 3 to 0; the routine ends in that same frame, so the
  // value read is already the 9 it goes on with.
  EXPECT_EQ(arm, (std::vector<float>{15, 12, 9, 6, 3, 9}));
  EXPECT_EQ(pieceZ, (std::vector<float>{-3, -6, -9, -12, -15, -18}));
  // Left in the level with its world size: -18 under the rig's half scale.
  EXPECT_NEAR(piece->transform().lossyScale().z, -9, 1e-4);
  EXPECT_EQ(rw.ArmZ(), 9);
  EXPECT_EQ(piece->gameObject().parent(), cp.gameObject().parent());
  EXPECT_EQ(rig.lastAhc.get(), piece);
  EXPECT_NE(rig.ahc.get(), piece);
  EXPECT_EQ(rw.Count("log", "text", "Let Go LetGoRail"), 1);
  // Three more frames without a change show that the routine is over, not just pausing.
  rw.Step(3);
  EXPECT_EQ(rig.armSize, 9);

  // A second start stops the first: one step a frame, from the new start.
  rig.armSize = 12;
  // The second RailOn comes before the first routine has taken a step, so both start from 12. If
  // the first went on it would step in the next two frames as well, and the arm would be below 9.
  rig.RailOn();
  rw.Step();
  rig.RailOn();
  rw.Step(2);  // the frame of the call, then the first step
  EXPECT_EQ(rig.armSize, 9);
  EXPECT_EQ(rig.ahcSize, -3);
  EXPECT_EQ(rig.initialArmSize, 12);

  // The rail's end counts once, only while on the rail.
  cp.RailEnd();
  EXPECT_FALSE(cp.railOn);
  // The runner is off the rail here, so meeting this volume must not set hitEnd.
  rw.Volume("RailEnd", "", 6);
  rw.Step(2);
  EXPECT_FALSE(cp.hitEnd);
  cp.railOn = true;
  // A new volume gives a new enter; the one placed before was met while railOn was false.
  rw.Volume("RailEnd", "", 6);
  rw.Step(2);
  EXPECT_TRUE(cp.hitEnd);
}

// ------------------------------------------------------------------ housing and twin beams

TEST(RigTest, TheHousingTipsBackThreeDegreesAFrame) {
  RigWorld rw;
  LasersController& rig = rw.rig();
  rig.angleX = -30;
  rig.goingDown = true;
  std::vector<float> seen;
  for (int i = 0; i < 11; ++i) {
    rw.Step();
    seen.push_back(rig.angleX);
  }
  EXPECT_EQ(seen, (std::vector<float>{-27, -24, -21, -18, -15, -12, -9, -6, -3, 0, 0}));
  EXPECT_FALSE(rig.goingDown);
  EXPECT_NEAR(rig.mainLaser->transform().eulerAngles().x, 0, 1e-3);
  rig.goingUp = true;
  rw.Step(4);
  EXPECT_EQ(rig.angleX, -12);
  // Euler angles may come back as -12 or as 348, so the angle is wrapped into 0..360 before it is
  // compared.
  EXPECT_NEAR(std::fmod(rig.mainLaser->transform().eulerAngles().x + 360, 360), 348, 1e-2);
  // Ten frames from -12 would reach -42; the housing stops at -30.
  rw.Step(10);
  EXPECT_EQ(rig.angleX, -30);
  EXPECT_FALSE(rig.goingUp);
}

// One movement drives both beams: x is added to the right end and taken from the left, y is added
// to both. From rest at -0.6 and 0.6, a move of {2, 1} gives -2.6 and 2.6, both at height 1.
TEST(RigTest, TwinBeamsMirrorInXAndMoveTogetherInY) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  LasersController& rig = rw.rig();
  // Moved out of place first, so the check below shows that GetStartLasersPos puts the end back at
  // its rest pose and doesn't just record where it is.
  rig.leftEnd->transform().SetLocalPosition({5, 5, 5});
  cp.GetStartLasersPos();
  EXPECT_EQ(rig.leftEnd->transform().localPosition(), (sd::Vec3{-0.6f, 0, 20}));
  EXPECT_EQ(rig.origXLeft, -0.6f);
  EXPECT_EQ(rig.origXRight, 0.6f);
  // The level director forwards the same moves to the runner.
  LevelManager& lm = *rw.w.scene().Find("LevelManager")->GetComponent<LevelManager>();
  lm.MoveLasers({2, 1});
  EXPECT_EQ(rig.leftEnd->transform().localPosition(), (sd::Vec3{-2.6f, 1, 20}));
  EXPECT_EQ(rig.rightEnd->transform().localPosition(), (sd::Vec3{2.6f, 1, 20}));
  // The homes have to turn towards their ends as well. Their directions are compared as mirror
  // images in x, with the left one pointing to negative x.
  const sd::Vec3 l = rig.leftHome->transform().forward(), r = rig.rightHome->transform().forward();
  EXPECT_NEAR(l.x, -r.x, 1e-4);
  EXPECT_NEAR(l.y, r.y, 1e-4);
  EXPECT_LT(l.x, 0);
  rig.ActivateLasers();
  EXPECT_TRUE(rig.netLineL->started);
  EXPECT_TRUE(rig.netLineR->lineRenderer->enabled());
  cp.RestartWalk();
  EXPECT_FALSE(rig.netLineL->started);
  EXPECT_FALSE(rig.netLineR->lineRenderer->enabled());
}

// ------------------------------------------------------------------ grab ray

TEST(RigTest, TheGrabRayPicksTheFirstPickableAFrameLaterAndFliesIt) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  LasersController& rig = rw.rig();
  rig.hand->transform().SetLocalScale({2, 2, 2});
  cp.StartPlayer();  // takes the arm's and the hand's rest pose
  EXPECT_EQ(rig.origArmScale, (sd::Vec3{0.3f, 0.3f, 18}));
  EXPECT_EQ(rig.origHandScale, sd::Vec3(2));
  EXPECT_EQ(rig.origHandPos, (sd::Vec3{0, 0, 36}));
  // The runner stands still from here on, so the positions measured from leftHome stay valid for
  // the ray and the flight.
  cp.sp->follow = false;
  rw.Step();
  const sd::Vec3 home = rig.leftHome->transform().position();
  sd::GameObject* target = rw.w.scene().CreateObject("Target");
  target->transform().SetPosition(home + sd::Vec3(0, 0, 60));
  sd::GameObject* near = rw.Pickable(home + sd::Vec3(0, 0, 20), "Near");
  sd::GameObject* far = rw.Pickable(home + sd::Vec3(0, 0, 40), "Far");
  // The target lies 60 ahead of leftHome, and in the ray's first frame the arm size becomes that
  // distance.
  cp.TurnRayOn(target);
  EXPECT_TRUE(rig.netLineL->started);
  rw.Step();  // the ray hits both in this frame
  const int64_t hitFrame = rw.frame();
  EXPECT_EQ(rig.armSize, 60);
  EXPECT_FALSE(rig.hasAnchor);
  // Which of the two is hit first isn't fixed here. What counts is that just one has lost
  // objActive, since a second pick-up in the same frame would leave an object claimed but not
  // held.
  const int picked = !near->GetComponent<ObjClose>()->objActive + !far->GetComponent<ObjClose>()->objActive;
  EXPECT_EQ(picked, 1);
  rw.Step();
  EXPECT_EQ(rw.FrameOf("log", "text", "HIT OBJ HERE"), hitFrame + 1);
  EXPECT_EQ(rw.FrameOf("sound", "name", "PickupObj"), hitFrame + 1);
  EXPECT_TRUE(rig.hasAnchor);
  EXPECT_TRUE(rw.manager().pickedUp);
  sd::GameObject* held = rig.currentObj.get();
  ASSERT_TRUE(held == near || held == far);
  ObjClose& oc = *held->GetComponent<ObjClose>();
  EXPECT_TRUE(oc.objPickedUp);
  EXPECT_TRUE(oc.rb->isKinematic);
  EXPECT_EQ(oc.minDist, 2);
  // At most 400 x 1/30 a frame, then onto the target once closer than 0.1.
  for (int i = 0; i < 3 && held->transform().position() != target->transform().position(); ++i) {
    const sd::Vec3 before = held->transform().position();
    rw.Step();
    EXPECT_LE(glm::length(held->transform().position() - before), 400.0f / 30 + 1e-3);
  }
  EXPECT_EQ(held->transform().position(), target->transform().position());
  EXPECT_EQ(rw.Count("log", "text", "HIT OBJ HERE"), 1);  // held: further hits are ignored
  // The arm takes the ray's length 0.1 s after the pick-up.
  rw.Step(4);
  EXPECT_EQ(rw.ArmZ(), 60);

  cp.TurnRayOff();
  EXPECT_FALSE(rig.netLineL->started);
  // Dump restores the arm's rest size, lets go of the object, makes its body dynamic and starts
  // the housing's tip back down. The throw shows in the velocity after the next physics step.
  rig.Dump();
  EXPECT_EQ(rw.Count("sound", "name", "ShootObj"), 1);
  EXPECT_EQ(rw.ArmZ(), 18);
  EXPECT_FALSE(rig.hasAnchor);
  EXPECT_FALSE(oc.objPickedUp);
  EXPECT_TRUE(oc.objActive);
  EXPECT_FALSE(oc.rb->isKinematic);
  EXPECT_TRUE(rig.goingDown);
  // Taken before the step, because the spin turns the object and its forward direction with it.
  const sd::Vec3 back = -held->transform().forward();
  rw.Step();
  const sd::Vec3 v = oc.rb->velocity();
  EXPECT_GT(glm::length(v), 50);
  EXPECT_GT(glm::dot(glm::normalize(v), back), 0.9f);   // thrown along its own -z
  EXPECT_GT(glm::length(oc.rb->angularVelocity()), 0);  // and spun

  // Dump with nothing held only puts the arm back.
  rig.armHolder->transform().SetLocalScale({1, 1, 5});
  rig.Dump();
  EXPECT_EQ(rw.ArmZ(), 18);
  EXPECT_EQ(rw.Count("sound", "name", "ShootObj"), 1);
}

// Between the ray's hit and the pick-up there is a frame in which the object can disappear. The
// pick-up must then be skipped without leaving hasAnchor set, or the ray could take nothing else.
TEST(RigTest, ARemovedHeldObjectIsSkippedAndDropReleasesWithoutAThrow) {
  RigWorld rw;
  CarPlayer& cp = rw.runner();
  cp.sp->follow = false;
  LasersController& rig = rw.rig();
  // Stores the rest pose directly, as this test doesn't call StartPlayer, which would otherwise do
  // it.
  rig.SetOrigs();
  const sd::Vec3 home = rig.leftHome->transform().position();
  sd::GameObject* target = rw.w.scene().CreateObject("Target");
  target->transform().SetPosition(home + sd::Vec3(0, 0, 60));
  sd::GameObject* ball = rw.Pickable(home + sd::Vec3(0, 0, 20));
  cp.TurnRayOn(target);
  rw.Step();
  rw.w.scene().Destroy(ball);  // gone before the pick-up frame
  rw.Step(2);
  EXPECT_FALSE(rig.hasAnchor);
  EXPECT_FALSE(rw.w.Logged("HIT OBJ HERE"));

  sd::GameObject* other = rw.Pickable(home + sd::Vec3(0, 0, 30), "Other");
  // The same ray, still on, takes the new object, so the lost one hasn't blocked it.
  rw.Step(3);
  ASSERT_TRUE(rig.hasAnchor);
  // Drop frees the body and the rig's anchor but makes no shot sound, which is what sets it apart
  // from Dump.
  other->GetComponent<ObjClose>()->Drop();
  EXPECT_FALSE(rig.hasAnchor);
  EXPECT_FALSE(other->GetComponent<ObjClose>()->rb->isKinematic);
  EXPECT_EQ(rw.Count("sound", "name", "ShootObj"), 0);
}

// ------------------------------------------------------------------ lasers and the laser zone

TEST(RigTest, FireLasersZapsOneColourGroupForPointFourSeconds) {
  RigWorld rw;
  sd::GameObject* group = rw.w.scene().CreateObject("Lasers");
  const int colours[] = {0, 1, 0, 7};
  for (int c : colours) {
    sd::GameObject* l = rw.w.scene().CreateObject("Laser", group);
    l->AddComponent<sd::LineRenderer>()->SetEnabled(false);
    l->AddComponent<NetLine>();
    l->AddComponent<LaserController>()->colorIs = c;
  }
  sd::GameObject* extra = rw.w.scene().CreateObject("NotALaser", group);
  (void)extra;
  // The manager sorts its children on creation.
  sd::GameObject* copy = sd::Instantiate(*group, nullptr);
  copy->AddComponent<LaserManager>();
  rw.w.scene().Destroy(group);
  rw.Step();
  LaserManager* lm = copy->GetComponent<LaserManager>();
  EXPECT_TRUE(lm->laserControllers.empty());  // numColors was 0 on creation: every laser skipped
  EXPECT_TRUE(rw.w.Logged("LaserManager /Lasers(Clone): child \"NotALaser\" has no LaserController") ||
              rw.Count("log", "level", "warning") > 0);

  lm->numColors = 2;
  // Called by hand to sort again now that numColors is set. The lists must hold the new result
  // alone, hence the exact sizes.
  lm->Awake();
  ASSERT_EQ(lm->laserControllers.size(), 2u);
  EXPECT_EQ(lm->laserControllers[0].size(), 2u);
  EXPECT_EQ(lm->laserControllers[1].size(), 1u);
  lm->FireLasers(0);
  const int64_t fired = rw.frame();
  EXPECT_TRUE(rw.w.Logged("firedId 0"));
  // One sound per laser fired: group 0 has two.
  EXPECT_EQ(rw.Count("sound", "name", "Zap"), 2);
  EXPECT_TRUE(lm->laserControllers[0][0]->netLine->started);
  EXPECT_FALSE(lm->laserControllers[1][0]->netLine->started);
  // After twelve frames, 0.4 s, the beams are still on, and the thirteenth switches them off,
  // because the call came between frames.
  rw.Step(12);
  EXPECT_TRUE(lm->laserControllers[0][1]->netLine->lineRenderer->enabled());
  rw.Step();
  EXPECT_EQ(rw.frame(), fired + 13);  // called between frames: 0.4 s from the frame after
  EXPECT_FALSE(lm->laserControllers[0][0]->netLine->started);
  EXPECT_FALSE(lm->laserControllers[0][1]->netLine->lineRenderer->enabled());
  // Numbers without a colour list, above and below the range, fire nothing, and the sound count
  // stays at 2.
  lm->FireLasers(5);
  lm->FireLasers(-1);
  EXPECT_EQ(rw.Count("sound", "name", "Zap"), 2);
}

// PhysicsTrigger acts on two kinds of object: the runner, which dies unless it has finished, and
// pickables, whose bodies become dynamic and fall.
TEST(RigTest, TheLaserZoneKillsTheRunnerAndDropsPickables) {
  for (bool finished : {false, true}) {
    RigWorld rw;
    CarPlayer& cp = rw.runner();
    cp.hasFinished = finished;
    sd::GameObject* zone = rw.Volume("LaserZone", "", 0, {6, 6, 6});
    zone->AddComponent<PhysicsTrigger>();
    rw.Step(2);
    EXPECT_EQ(rw.w.Logged("Carplayer died CarPlayer"), !finished);
    // Long enough for the ending, which comes some frames after the death itself.
    rw.Step(16);
    EXPECT_EQ(rw.Endings(), finished ? std::vector<bool>{} : std::vector<bool>{true});
    // The test doesn't set carPlayer on the zone, so the trigger has to have found the runner by
    // itself.
    EXPECT_EQ(zone->GetComponent<PhysicsTrigger>()->carPlayer.get(), &cp);
  }
  RigWorld rw;
  rw.runner().sp->follow = false;
  // High up and far ahead, so that the ball alone meets this zone and an ending could not come
  // from the runner touching it.
  const sd::Vec3 at = rw.runner().transform().position() + sd::Vec3(0, 20, 60);
  sd::GameObject* ball = rw.Pickable(at);
  sd::GameObject* zone = rw.w.scene().CreateObject("LaserZone");
  zone->transform().SetPosition(at);
  zone->AddComponent<sd::BoxCollider>()->SetTrigger(true);
  zone->AddComponent<PhysicsTrigger>();
  rw.Step(2);
  sd::Rigidbody* rb = ball->GetComponent<sd::Rigidbody>();
  EXPECT_FALSE(rb->isKinematic);
  EXPECT_TRUE(rb->useGravity);
  EXPECT_TRUE(rw.Endings().empty());
}

// ------------------------------------------------------------------ missing pieces

TEST(RigTest, ARunnerWithoutARigSkipsTheRigsSteps) {
  RunnerWorld rw;  // the plain runner: no lasersController0
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  cp.ChipperHit();
  cp.ChipperClear();
  cp.RailHit();
  cp.RailEnd();
  cp.TurnRayOn(&cp.gameObject());
  cp.TurnRayOff();
  cp.StartPen();
  cp.GetStartLasersPos();
  cp.MoveLasers({1, 1});
  cp.RestartWalk();
  // Longer than the 15 frames between a chipper's end and a failed ending, so a wrongly started
  // chipper would have time to show.
  rw.Step(20);
  EXPECT_TRUE(rw.w.trace.Of("log", "level", "error").empty());
  EXPECT_TRUE(rw.Endings().empty());
  EXPECT_TRUE(cp.railOn == false && cp.goingDown);
}

// An end that isn't set leaves its point of the line as it was. Here go2 is empty, so point 1
// keeps the {9, 9, 9} put there by hand while point 0 follows go1.
TEST(RigTest, ABeamLineWithAMissingEndKeepsThatPoint) {
  RigWorld rw;
  sd::GameObject* o = rw.w.scene().CreateObject("Beam");
  sd::GameObject* end = rw.w.scene().CreateObject("End");
  end->transform().SetPosition({1, 2, 3});
  auto* lr = o->AddComponent<sd::LineRenderer>();
  lr->SetPosition(1, {9, 9, 9});
  NetLine* nl = o->AddComponent<NetLine>();
  nl->go1 = end;
  nl->StartLine();
  rw.Step();
  EXPECT_EQ(lr->GetPosition(0), (sd::Vec3{1, 2, 3}));
  EXPECT_EQ(lr->GetPosition(1), (sd::Vec3{9, 9, 9}));
  // SetPositions fills the stored ray points, and the drawn line goes on taking its points from
  // the end objects.
  nl->SetPositions({1, 1, 1}, {2, 2, 2});  // remembered, not drawn
  rw.Step();
  EXPECT_EQ(nl->rayFinish, (sd::Vec3{2, 2, 2}));
  EXPECT_EQ(lr->GetPosition(1), (sd::Vec3{9, 9, 9}));
  nl->StopLine();
  EXPECT_FALSE(lr->enabled());
  EXPECT_TRUE(rw.w.trace.Of("log", "level", "error").empty());
}

// Guards against a line that skips updates it should make. An end can change by its own move, by
// its parent's move or by being replaced, and the drawn point can be overwritten from outside.
TEST(RigTest, ABeamLineFollowsEveryChangeOfItsEnds) {
  RigWorld rw;
  sd::Scene& s = rw.w.scene();
  sd::GameObject* o = s.CreateObject("Beam");
  sd::GameObject* a = s.CreateObject("A");
  sd::GameObject* holder = s.CreateObject("Holder");
  sd::GameObject* b = s.CreateObject("B", holder);
  a->transform().SetPosition({1, 0, 0});
  b->transform().SetLocalPosition({0, 1, 0});
  auto* lr = o->AddComponent<sd::LineRenderer>();
  NetLine* nl = o->AddComponent<NetLine>();
  nl->go1 = a;
  nl->go2 = b;
  nl->StartLine();
  rw.Step();
  EXPECT_EQ(lr->GetPosition(0), (sd::Vec3{1, 0, 0}));
  EXPECT_EQ(lr->GetPosition(1), (sd::Vec3{0, 1, 0}));
  struct Case {
    const char* what;
    std::function<void()> change;
    sd::Vec3 p0, p1;
  };
  sd::GameObject* c = s.CreateObject("C");
  c->transform().SetPosition({5, 5, 5});
  // The cases run in order on the same objects, so each expected pair includes the changes before
  // it. B keeps its local {0, 1, 0}, and with its parent at {0, 0, 3} it stands at {0, 1, 3} from
  // the third case on.
  const Case cases[] = {
      {"nothing changed", [] {}, {1, 0, 0}, {0, 1, 0}},
      {"an end moved",
       [&] {
         a->transform().SetPosition({2, 0, 0});
       },
       {2, 0, 0},
       {0, 1, 0}},
      {"an end's parent moved",
       [&] {
         holder->transform().SetPosition({0, 0, 3});
       },
       {2, 0, 0},
       {0, 1, 3}},
      {"a point set by someone else",
       [&] {
         lr->SetPosition(0, {7, 7, 7});
       },
       {2, 0, 0},
       {0, 1, 3}},
      {"another end", [&] { nl->go1 = c; }, {5, 5, 5}, {0, 1, 3}},
      {"the first end back, unmoved", [&] { nl->go1 = a; }, {2, 0, 0}, {0, 1, 3}},
      {"an end removed", [&] { sd::Destroy(b); }, {2, 0, 0}, {0, 1, 3}},
  };
  for (const Case& k : cases) {
    k.change();
    rw.Step();
    EXPECT_EQ(lr->GetPosition(0), k.p0) << k.what;
    EXPECT_EQ(lr->GetPosition(1), k.p1) << k.what;
  }
}

}  // namespace
}  // namespace game::test
