// The tool rig's level (template 2) played headless through its input
// scripts: the finish picks a ball with the grab ray and throws it at the
// hoop, fires the lasers and leaves a piece of arm on the rail; staying in
// the middle at the second chipper fails the level; the right lane at the
// laser zone kills the runner; in process, the arm's length through the
// level's caps, chippers, barrier and rail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/headless/InputScript.h"
#include "platform/path/PathFollower.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Input.h"
#include "runner/CarPlayer.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"
#include "tools/ArmHolderController.h"
#include "tools/LasersController.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sd::test::LogText;
using sd::test::SoundNamed;
using PlayRun = sd::test::Played;

PlayRun Play(const std::string& level, const std::string& script, double seconds) {
  return sd::test::Play({.script = script, .seconds = seconds, .extra = {"--level", level}});
}

TEST(RigScenario, TheFinishThrowsAtTheHoopZapsAndLeavesArmOnTheRail) {
  const PlayRun run = Play("levels/level2.json", "level2_finish.json", 31);
  ASSERT_EQ(run.status, 0) << run.err;
  const double hit = run.TimeOf(LogText("HIT OBJ HERE"));
  ASSERT_GT(hit, 9);                                 // the first ball, 585 along
  EXPECT_EQ(run.Count(LogText("HIT OBJ HERE")), 1);  // two balls in a row: the first only
  EXPECT_EQ(run.TimeOf(SoundNamed("PickupObj")), hit);
  const double thrown = run.TimeOf(SoundNamed("ShootObj"), hit);
  EXPECT_NEAR(thrown - hit, (660.0 - 585.0) / 70, 0.1);
  const double red = run.TimeOf(LogText("firedId 0"), thrown);
  ASSERT_GT(red, 0);
  EXPECT_EQ(run.Count(SoundNamed("Zap")), 2);  // one "Zap" source: a group's lasers sound as one
  EXPECT_GT(run.TimeOf(LogText("firedId 1"), red), red);
  const double barrier = run.TimeOf(LogText("BarrierClear barrierDeath False"), red);
  ASSERT_GT(barrier, red);
  EXPECT_EQ(run.TimeOf(LogText(""), barrier), barrier);  // the cut piece is let go
  const double rail = run.TimeOf(LogText("Let Go LetGoRail"), barrier);
  ASSERT_GT(rail, 17);
  EXPECT_GT(run.TimeOf(LogText("CrossedFinish "), rail), rail);
  EXPECT_EQ(run.TimeOf(LogText("Chipper end")), -1);
  EXPECT_EQ(run.TimeOf({{"kind", "runner"}, {"fail", true}}), -1);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), rail);
}

TEST(RigScenario, TheLongChipperEatsTheArmAndFailsTheLevel) {
  const PlayRun run = Play("levels/level2.json", "level2_chipper.json", 10);
  ASSERT_EQ(run.status, 0) << run.err;
  const double end = run.TimeOf(LogText("Chipper end"));
  ASSERT_GT(end, 7);  // the second chipper, 400 along
  EXPECT_EQ(run.TimeOf(LogText("CarPlkayer - BonusSign")), end);
  EXPECT_NEAR(run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", true}}) - end, 0.5, 1e-6);
  EXPECT_EQ(run.TimeOf(SoundNamed("BonusHit")), -1);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}), end);
}

TEST(RigScenario, TheLaserZoneKillsTheRunner) {
  const PlayRun run = Play("levels/level2.json", "level2_laser.json", 16);
  ASSERT_EQ(run.status, 0) << run.err;
  const double died = run.TimeOf(LogText("Carplayer died CarPlayer"));
  ASSERT_GT(died, 13);  // the zone, 900 along
  EXPECT_EQ(run.TimeOf(SoundNamed("Failed")), died);
  EXPECT_NEAR(run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", true}}) - died, 0.5, 1e-6);
  EXPECT_EQ(run.TimeOf(LogText("Chipper end")), -1);
}

}  // namespace

namespace {

// The dancer field's template: its scripts finish past the field and fall
// off beside it; the field's 5,600 figures cost the run nothing it notices.
TEST(RigScenario, TheDancerFieldTemplateFinishesAndFalls) {
  const PlayRun done = Play("levels/dancers0.json", "dancers0_finish.json", 21);
  ASSERT_EQ(done.status, 0) << done.err;
  const double crossed = done.TimeOf(LogText("CrossedFinish "));
  ASSERT_GT(crossed, 10);
  EXPECT_GT(done.TimeOf(LogText("BrickStopcrossedBonus True"), crossed), crossed);
  EXPECT_GT(done.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), crossed);
  EXPECT_GT(done.TimeOf({{"kind", "screen"}, {"op", "NextTapped"}}), crossed);

  const PlayRun fell = Play("levels/dancers0.json", "dancers0_fall.json", 8);
  ASSERT_EQ(fell.status, 0) << fell.err;
  const double off = fell.TimeOf(LogText("CarPlayer - FallOffEdgeDeath"));
  ASSERT_GT(off, 4);
  EXPECT_NEAR(fell.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", true}}) - off, 0.5, 1e-6);
}

}  // namespace

// ------------------------------------------------------------------ in process

namespace {

// The finish script played in process, watching the arm: the cap, the two
// chippers and their clear lines, the second cap, the barrier's cut and the
// rail's piece.
TEST(RigScenario, TheArmThroughTheRigLevel) {
  sd::test::ScriptedRun run({.level = "levels/level2.json", .script = "level2_finish.json"});
  sd::test::TestWorld& w = run.world();
  auto until = [&](double t) { run.Until(t); };
  auto runner = [&]() -> game::CarPlayer& {
    return *w.scene().Find("LevelManager")->GetComponent<game::LevelManager>()->carPlayer;
  };
  // Distance along the track at 70 a second from the runner's start.
  auto at = [](double d) { return 1.47 + d / 70; };
  auto rig = [&]() -> game::LasersController& { return *runner().lasersController0; };
  game::Manager& m = *game::Manager::instance;

  until(at(40));
  EXPECT_EQ(rig().armSize, 18);
  until(at(120));
  EXPECT_EQ(rig().armSize, 28);  // the cap
  EXPECT_EQ(m.capsHit, 4);
  until(at(240));
  const float afterFirst = rig().armSize;
  EXPECT_LT(afterFirst, 28);  // the first chipper ate some
  EXPECT_GE(afterFirst, 20);
  until(at(300));
  EXPECT_EQ(rig().armSize, 18);  // cut to whole segments
  EXPECT_EQ(m.capsHit, 2);
  until(at(470));
  EXPECT_LT(rig().armSize, 18);  // the short chipper on the left
  EXPECT_GE(rig().armSize, 9);
  until(at(520));
  EXPECT_EQ(rig().armSize, 19);  // cleared to 9, then the second cap
  until(at(1000));
  const int before =
      static_cast<int>(runner().gameObject().parent()->GetComponentsInChildren<game::ArmHolderController>().size());
  until(at(1040));
  EXPECT_EQ(rig().armSize, 18);  // 2.5 above the barrier's top: two segments
  EXPECT_EQ(m.capsHit, 2);
  game::ArmHolderController* cut = rig().lastAhc.get();
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->gameObject().parent(), runner().gameObject().parent());
  EXPECT_TRUE(cut->gameObject().activeSelf());
  until(at(1200));
  EXPECT_EQ(rig().armSize, 9);  // the rail took 18 and gave back one segment
  game::ArmHolderController* railPiece = rig().lastAhc.get();
  ASSERT_NE(railPiece, cut);
  EXPECT_NEAR(railPiece->transform().lossyScale().z, -18 * 0.25f, 1e-3);  // -18 on the rig's quarter scale
  const int after =
      static_cast<int>(runner().gameObject().parent()->GetComponentsInChildren<game::ArmHolderController>().size());
  EXPECT_EQ(after, before + 2);
  EXPECT_TRUE(runner().hitEnd || w.time() < at(1300));
  until(at(1400));
  EXPECT_TRUE(runner().hitEnd);
  EXPECT_FALSE(runner().railOn);
  EXPECT_TRUE(w.trace.Of("runner").empty());  // no ending yet
}

}  // namespace
