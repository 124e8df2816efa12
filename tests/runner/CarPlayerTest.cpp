// The runner on its track: creation, the start of a run, the speed rule, the
// vertical offset routine and the template operations.

#include <gtest/gtest.h>

#include "core/KeyArea.h"
#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/path/TrackPath.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

float KeyY(CarPlayer& cp) { return cp.offset->GetOffset(0).y; }

TEST(CarPlayerTest, WaitsUntilStartedThenFollowsAtRunSpeed) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  // Creation: the follower and its offset are found, the main runner stands.
  ASSERT_TRUE(cp.sp);
  ASSERT_TRUE(cp.offset);
  EXPECT_EQ(cp.keyArea.get(), cp.gameObject().parent()->GetComponent<KeyArea>());
  EXPECT_FLOAT_EQ(cp.charAnimator->GetFloat("RunSpeed"), 0);
  EXPECT_FLOAT_EQ(rw.second().charAnimator->GetFloat("RunSpeed"), 0.5f);  // only the player's runner
  EXPECT_FALSE(cp.gameObject().Find("BodyCol")->activeSelf());
  rw.Step(10);
  EXPECT_FLOAT_EQ(cp.transform().position().z, 0);

  cp.StartPlayer();
  EXPECT_TRUE(cp.hasStarted && cp.dragOn && cp.isFollowing);
  EXPECT_TRUE(cp.sp->follow);
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 70);
  EXPECT_TRUE(cp.charAnimator->IsInState("JoggingBox"));
  EXPECT_FLOAT_EQ(cp.charAnimator->GetFloat("RunSpeed"), 1);
  EXPECT_TRUE(cp.gameObject().Find("BodyCol")->activeSelf());
  EXPECT_TRUE(rw.manager().allowShot);
  EXPECT_FALSE(rw.manager().allowYcam);

  rw.w.Seconds(1.0);
  EXPECT_NEAR(cp.transform().position().z, 70, 0.01);
  // Written before the follower moves on in the frame.
  EXPECT_NEAR(rw.manager().currentPercent, cp.sp->progress() - 70.0f / 30 / 1000, 1e-5);
  EXPECT_GT(rw.manager().currentPercent, 0.06f);
}

TEST(CarPlayerTest, TiltReadsTheXRotationFoldedTo0To180) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  struct Row {
    float x, tilt;
  } rows[] = {{0, 0}, {10, 10}, {350, 10}, {80, 80}, {280, 80}, {-30, 30}};
  for (const Row& r : rows) {
    cp.transform().SetEulerAngles({r.x, 40, 0});
    EXPECT_NEAR(cp.Tilt(), r.tilt, 1e-3) << "x rotation " << r.x;
  }
}

TEST(CarPlayerTest, SpeedRuleFollowsTheChangeOfTheRoundedTilt) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  struct Row {
    float last, speed, tilt, wantSpeed, wantLast;
  } rows[] = {
      {0, 70, 10, 72, 10},                            // steeper: +0.2 per degree of the new tilt
      {0, 70, 2.5f, 70.4f, 2},                        // halves round to the even neighbour
      {0, 70, 3.5f, 70.8f, 4}, {4, 12, 3.5f, 70, 4},  // unchanged: back to runSpeed, whatever was set
      {4, 70, 2, 69.6f, 2},                           // flatter: -0.2 per degree
      {10, 0.5f, 1, 0.3f, 1},                         // no lower bound
  };
  for (const Row& r : rows) {
    cp.lastAngleAm = r.last;
    cp.sp->followSpeed = r.speed;
    cp.SpeedRule(r.tilt);
    EXPECT_NEAR(cp.sp->followSpeed, r.wantSpeed, 1e-4) << "tilt " << r.tilt << " after " << r.last;
    EXPECT_FLOAT_EQ(cp.lastAngleAm, r.wantLast);
  }
}

TEST(CarPlayerTest, ConstantSlopeHoldsRunSpeedWhateverElseSetIt) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  // A straight climb of about 2.9 degrees.
  rw.levelManager().levelObject->Find("Track")->GetComponent<sd::TrackPath>()->SetPoints({{0, 0, 0}, {0, 50, 1000}});
  cp.sp->Restart(0);
  cp.StartPlayer();
  rw.Step(2);  // the first frames meet the tilt for the first time
  EXPECT_NEAR(cp.Tilt(), 2.86f, 0.01f);
  for (int i = 0; i < 30; ++i) {
    if (i % 3 == 0) cp.Accelerate(1);  // 300
    if (i % 3 == 1) cp.JumpFalse();    // 0
    rw.Step();
    ASSERT_FLOAT_EQ(cp.sp->followSpeed, 70) << "frame " << i;
  }
  EXPECT_GT(cp.transform().position().y, 3);
}

TEST(CarPlayerTest, ProgressIsReportedOnlyByThePlayersFollowingRunner) {
  RunnerWorld rw;
  Manager& m = rw.manager();
  CarPlayer& other = rw.second();
  other.StartPlayer();
  m.currentPercent = -1;
  rw.Step(5);
  EXPECT_FLOAT_EQ(m.currentPercent, -1);  // the second runner never writes it

  CarPlayer& cp = rw.runner();
  cp.hasStarted = true;  // the speed rule runs, but following has not begun
  rw.Step(2);
  EXPECT_FLOAT_EQ(m.currentPercent, -1);
  cp.isFollowing = true;
  const float before = cp.sp->progress();
  rw.Step();
  EXPECT_FLOAT_EQ(m.currentPercent, before);
}

// The vertical offset routine ticks once per frame at 30 frames per second.
TEST(CarPlayerTest, ClimbRisesByStepsThenRestartsAndDropsBy4Point7) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.manager().cameraStarted = false;
  cp.jumpLimit = 1.0f;
  cp.carContAngleX = 120;
  cp.goingUp = true;
  rw.Step();
  EXPECT_NEAR(KeyY(cp), 0.35f, 1e-5);
  EXPECT_FLOAT_EQ(cp.carContAngleX, 88);  // capped while climbing
  rw.Step(2);
  EXPECT_NEAR(KeyY(cp), 1.05f, 1e-5);  // the first value at or above the limit
  EXPECT_TRUE(cp.goingUp);
  cp.sp->followSpeed = 0;
  rw.Step();  // the top: RestartPlayer once
  EXPECT_FALSE(cp.goingUp);
  EXPECT_NEAR(KeyY(cp), 1.05f, 1e-5);
  rw.Step();
  EXPECT_TRUE(rw.manager().cameraStarted);
  rw.Step();
  EXPECT_TRUE(cp.charAnimator->IsInState("JoggingBox"));
  rw.w.Seconds(0.2);
  EXPECT_NEAR(KeyY(cp), 1.05f - 4.7f, 1e-4);
}

TEST(CarPlayerTest, VerticalOffsetRoutineTicks) {
  struct Row {
    const char* what;
    bool up, down;
    float counter, limit;
    int ticks;
    float wantKeyY, wantCounter;
    bool wantUp, wantDown;
  } rows[] = {
      {"climb already past its limit ends in the first tick", true, false, 5, 2, 1, 0, 5, false, false},
      {"drop from 0 ends at -20", false, true, 0, 0, 40, -20, 0, false, false},
      {"drop still under way", false, true, 0, 0, 39, -19.5f, -19.5f, false, true},
      {"drop from -20 lowers one step and ends", false, true, -20, 0, 1, -20.5f, 0, false, false},
  };
  for (const Row& r : rows) {
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    cp.dragOn = true;
    cp.offSetYCounter = r.counter;
    cp.jumpLimit = r.limit;
    cp.goingUp = r.up;
    cp.goingDown = r.down;
    cp.carContAngleX = 25;
    rw.Step(r.ticks);
    EXPECT_NEAR(KeyY(cp), r.wantKeyY, 1e-4) << r.what;
    EXPECT_NEAR(cp.offSetYCounter, r.wantCounter, 1e-4) << r.what;
    EXPECT_EQ(cp.goingUp, r.wantUp) << r.what;
    EXPECT_EQ(cp.goingDown, r.wantDown) << r.what;
    if (r.down) {
      // The pitch falls 10 per tick and is held at 0, so a drop levels carCont.
      EXPECT_FLOAT_EQ(cp.carContAngleX, r.ticks >= 3 ? 0 : 25 - 10 * r.ticks) << r.what;
      EXPECT_NEAR(cp.carCont->transform().eulerAngles().x, cp.carContAngleX, 1e-3) << r.what;
    }
  }
}

TEST(CarPlayerTest, VerticalOffsetRoutineIdlesUntilTheRunStarts) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.goingDown = true;
  rw.Step(5);
  EXPECT_FLOAT_EQ(KeyY(cp), 0);
  EXPECT_TRUE(cp.goingDown);
}

TEST(CarPlayerTest, TemplateOperations) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(3);

  cp.Accelerate(0.5f);
  EXPECT_FLOAT_EQ(cp.accelPercent, 0.5f);
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 150);

  cp.ChangeTriggerGroup(1);
  EXPECT_EQ(cp.sp->triggerGroup, 1);

  cp.WinchBack();
  EXPECT_EQ(cp.sp->direction, sd::PathDirection::Backward);
  EXPECT_TRUE(rw.w.Logged("WinchBack ------ isFollowing True"));
  EXPECT_TRUE(rw.w.Logged("WinchBack ------ followSpeed 60"));

  cp.SetUnfollow();
  const float z = cp.transform().position().z;
  rw.Step(5);
  EXPECT_FLOAT_EQ(cp.transform().position().z, z);

  cp.RestartWalk();
  EXPECT_TRUE(rw.w.Logged("Car Player - RestartWalk"));
  EXPECT_TRUE(cp.sp->follow);

  cp.zRote = 30;
  cp.RoteCar();
  rw.w.Seconds(0.4);
  EXPECT_NEAR(cp.carCont->transform().localEulerAngles().z, 30, 0.01);
  EXPECT_NEAR(cp.theRote.z, 30, 1e-6);

  sd::GameObject* spawner = rw.w.scene().CreateObject("Spawner");
  spawner->SetActive(false);
  cp.GenSpawner();  // none set: nothing happens
  cp.spawner = spawner;
  cp.GenSpawner();
  EXPECT_TRUE(spawner->activeSelf());
}

}  // namespace
}  // namespace game::test
