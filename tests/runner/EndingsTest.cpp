// The endings of a run: what each one does to the runner and which result it
// hands to the level director.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/path/PathFollower.h"
#include "platform/path/PathOffset.h"
#include "platform/path/TrackPath.h"
#include "platform/scene/Scene.h"
#include "runner/RunnerWorld.h"

namespace game::test {
namespace {

// Tells whether the sound was played at any time so far, not when or how often.
bool Played(RunnerWorld& rw, const std::string& name) {
  const auto s = rw.Sounds();
  return std::find(s.begin(), s.end(), name) != s.end();
}

TEST(EndingsTest, FinishedStopsTheRunnerAndReportsToTheLevelDirector) {
  struct Row {
    bool fail;
    const char* levelResult;  // the level director's end record
  } rows[] = {{true, "failed"}, {false, "completed"}};
  for (const Row& r : rows) {
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    rw.Step(5);
    // The fixture has no interface, so the level director's screens report
    // missing objects; the frame would log that the same way.
    sd::Scene::Guard(cp, "test", [&] { cp.Finished(r.fail, false); });
    EXPECT_FALSE(cp.sp->follow);
    EXPECT_FALSE(rw.manager().cameraStarted);
    EXPECT_FALSE(rw.manager().allowShot);
    EXPECT_TRUE(rw.w.Logged("Keyarea finished"));
    EXPECT_EQ(rw.Endings(), std::vector<bool>{r.fail});
    // The position is taken after the ending, and five more steps must not change it, so the
    // runner has really stopped and not merely cleared its follow flag.
    const float z = cp.transform().position().z;
    rw.Step(5);
    EXPECT_FLOAT_EQ(cp.transform().position().z, z);
    bool ended = false;
    // Any matching end record is enough, and a record without a result is passed over.
    for (const sd::TraceRecord* rec : rw.w.trace.Of("level", "event", "end")) {
      const sd::TraceValue* v = rec->Find("result");
      ended = ended || (v && std::get<std::string>(*v) == r.levelResult);
    }
    EXPECT_TRUE(ended) << r.levelResult;
  }
}

// Death, falls and barrier deaths end through the finish delay: a win after
// the finish line, a fail before it.
TEST(EndingsTest, FinishDelayCountsTheFinishLine) {
  struct Row {
    bool death;  // Died, else FallOffEdgeDeath
    bool hasFinished;
  } rows[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Row& r : rows) {
    RunnerWorld rw;
    CarPlayer& cp = rw.runner();
    cp.StartPlayer();
    rw.Step(3);
    // Set by hand and not by crossing the line, so that the delay's choice of result is tested
    // without the other effects of a finish.
    cp.hasFinished = r.hasFinished;
    if (r.death)
      cp.Died();
    else
      cp.FallOffEdgeDeath();
    // No ending after 0.45 s and one after 0.55 s puts the delay between the two, for both ways to
    // die.
    rw.w.Seconds(0.45);
    EXPECT_TRUE(rw.Endings().empty());
    rw.w.Seconds(0.1);
    // The recorded flag means failed, so a runner that had finished gives false, a win.
    EXPECT_EQ(rw.Endings(), std::vector<bool>{!r.hasFinished}) << "death " << r.death << ", finished " << r.hasFinished;
  }
}

TEST(EndingsTest, DeathStopsAndTipsTheRunner) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(3);
  // Raised first, so that the height of 0 checked below must come from the death.
  cp.stickman->transform().SetLocalPosition({0, 3, 0});
  cp.Died();
  EXPECT_TRUE(rw.w.Logged("Carplayer died CarPlayer"));
  EXPECT_TRUE(Played(rw, "Failed"));
  EXPECT_FALSE(cp.sp->follow);
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 0);
  EXPECT_FALSE(rw.manager().allowShot || rw.manager().cameraStarted);
  EXPECT_FLOAT_EQ(cp.stickman->transform().localPosition().y, 0);
  EXPECT_TRUE(cp.charAnimator->IsInState("Idle"));
  EXPECT_FLOAT_EQ(cp.charAnimator->GetFloat("RunSpeed"), 0);
  // The vertical offset routine is over: a drop no longer moves the runner.
  cp.goingDown = true;
  rw.w.Seconds(0.45);
  EXPECT_FLOAT_EQ(cp.offset->GetOffset(0).y, 0);
  // Tipped by -90 degrees about x, which reads as 270.
  EXPECT_NEAR(cp.carCont->transform().localEulerAngles().x, 270, 0.01);
}

TEST(EndingsTest, FallingOffTheEdgeSinksOnceAndKeepsSinkingAfterTheStop) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(3);
  // Starts key 0 below zero, to show that the fall goes on from the current height and does not
  // begin again at 0.
  cp.offset->SetOffset(0, {2, -3});
  cp.FallOffEdgeDeath();
  // The second call must do nothing: one log line, and a sink of one unit a tick below where two
  // routines would give two.
  cp.FallOffEdgeDeath();
  EXPECT_EQ(rw.LogCount("CarPlayer - FallOffEdgeDeath"), 1);
  EXPECT_TRUE(cp.hasFallen);
  EXPECT_FALSE(rw.manager().allowShot || rw.manager().cameraStarted);
  rw.Step();
  const float y0 = cp.offset->GetOffset(0).y;
  EXPECT_LE(y0, -3);  // from key 0's height
  rw.Step(10);
  EXPECT_NEAR(cp.offset->GetOffset(0).y, y0 - 10, 1e-4);  // one per tick
  EXPECT_TRUE(Played(rw, "StarVoiceYell"));
  rw.w.Seconds(0.5);  // the finish delay has stopped following by now
  ASSERT_FALSE(cp.sp->follow);
  // From here the world position is checked and not the offset, because following is off and the
  // drop has to reach the body without it.
  const float y = cp.transform().position().y;
  rw.Step(10);
  EXPECT_NEAR(cp.transform().position().y, y - 10, 1e-3);  // the body still goes down
  EXPECT_EQ(rw.Endings(), std::vector<bool>{true});
}

TEST(EndingsTest, FallRoutineStopsAtMinus1000) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  // One unit a tick goes -996.5, -997.5, -998.5, -999.5, -1000.5. The fifth tick is the first past
  // -1000, and the other steps show that nothing follows it.
  cp.offset->SetOffset(0, {0, -995.5f});
  cp.FallOffEdgeDeath();
  rw.Step(10);
  EXPECT_NEAR(cp.offset->GetOffset(0).y, -1000.5f, 1e-3);
}

TEST(EndingsTest, BonusSignWinsAtOnce) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step(3);
  cp.BonusSign();
  EXPECT_TRUE(rw.w.Logged("CarPlkayer - BonusSign"));
  // Checked before any step, so this ending does not wait for the finish delay that deaths go
  // through.
  EXPECT_EQ(rw.Endings(), std::vector<bool>{false});
  EXPECT_TRUE(cp.charAnimator->IsInState("Idle"));
  EXPECT_FLOAT_EQ(cp.sp->followSpeed, 0);
  rw.w.Seconds(0.6);
  EXPECT_TRUE(Played(rw, "BonusHitKnock"));
  EXPECT_TRUE(Played(rw, "BonusHit"));
}

TEST(EndingsTest, CrossingTheFinishLineClosesInputAndGoesOn) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  rw.Step();
  // Called directly: input closes, but the runner keeps moving and no ending is recorded, since
  // crossing the line does not decide the run.
  cp.CrossedFinish();
  EXPECT_TRUE(cp.crossedBonus);
  EXPECT_FALSE(rw.manager().allowShot);
  EXPECT_TRUE(rw.w.Logged("CrossedFinish "));
  const float z = cp.transform().position().z;
  rw.Step(3);
  EXPECT_GT(cp.transform().position().z, z);
  EXPECT_TRUE(rw.Endings().empty());
}

TEST(EndingsTest, EndOfMainSplineSwitchesToTheBonusTrack) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  sd::GameObject* bonus = rw.w.scene().CreateObject("Bonus");
  auto* path = bonus->AddComponent<sd::TrackPath>();
  // Set off to x 50, so that the runner's x shows later which track it is on.
  path->SetPoints({{50, 0, 0}, {50, 0, 300}});
  cp.StartPlayer();
  rw.w.Seconds(1);
  // Without a bonus track the runner warns and runs on along its own.
  sd::TrackPath* main = cp.sp->path.get();
  cp.EndOfMainSpline();
  EXPECT_EQ(cp.sp->path.get(), main);
  EXPECT_TRUE(cp.sp->follow);
  EXPECT_TRUE(rw.manager().cameraStarted);
  size_t bonusWarnings = 0;
  // Counts only warnings that name EndOfMainSpline, so others in the trace do not matter. A record
  // without text gives a null pointer, and the check skips it.
  for (const sd::TraceRecord* r : rw.w.trace.Of("log", "level", "warning")) {
    const auto* text = std::get_if<std::string>(r->Find("text"));
    if (text && text->find("EndOfMainSpline") != std::string::npos) ++bonusWarnings;
  }
  EXPECT_EQ(bonusWarnings, 1u);

  cp.bonusComp = path;
  cp.EndOfMainSpline();
  EXPECT_TRUE(rw.w.Logged("EndOfMainSpline"));
  EXPECT_EQ(cp.sp->path.get(), path);
  EXPECT_FLOAT_EQ(cp.sp->progress(), 0);
  EXPECT_TRUE(cp.sp->follow);
  // The camera stops at the switch and is back within 0.15 s. Both states are checked, so a camera
  // that never paused would fail here.
  EXPECT_FALSE(rw.manager().cameraStarted);
  rw.w.Seconds(0.15);
  EXPECT_TRUE(rw.manager().cameraStarted);
  EXPECT_NEAR(cp.transform().position().x, 50, 1e-3);
  EXPECT_GT(cp.transform().position().z, 0);
}

TEST(EndingsTest, ARunnerOutsideALevelSaysSoInsteadOfFailing) {
  RunnerWorld rw;
  CarPlayer& cp = rw.runner();
  cp.StartPlayer();
  // Without a key area there is nobody to report to. Each of the two calls below must log an
  // error, and the runner still has to stop.
  cp.keyArea = nullptr;
  cp.Finished(true, false);
  cp.FinishedSetLean();
  EXPECT_FALSE(cp.sp->follow);
  // Counts all errors in the trace, so any other error during this run would fail the test as
  // well.
  EXPECT_EQ(rw.w.trace.Of("log", "level", "error").size(), 2u);
  EXPECT_FALSE(rw.w.Logged("Keyarea finished"));
}

}  // namespace
}  // namespace game::test
