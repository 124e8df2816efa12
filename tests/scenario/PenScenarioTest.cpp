// The pen and shape templates played headless through their input scripts:
// the pen's middle lane spends ink at patches, loses its upper pieces at the
// barrier top, is cut by the slicer and finishes; its right lane is crushed
// and fails. The shape level, from a save at the third level (whose start
// shape is 0), captures three targets, matches each at a boulder, hides the
// badge 3 s after the last, opens the hatch and finishes; steering off the
// road fails it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;
using sd::test::Ending;
using sd::test::LogText;
using sd::test::Played;
using sd::test::SoundNamed;

Played Play(const std::string& level, const std::string& script, double seconds, int atLevel = 0) {
  return sd::test::Play({.script = script, .seconds = seconds, .startLevel = atLevel, .extra = {"--level", level}});
}

TEST(PenScenario, TheMiddleLaneSpendsInkAndFinishes) {
  const Played run = Play("levels/pen0.json", "pen0_finish.json", 27);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.Times(LogText("HitPatch")).size(), 5u);
  EXPECT_GT(run.TimeOf(LogText("Car player slicer")), 0);
  EXPECT_LT(run.TimeOf(Ending(true)), 0) << "no piece lost the run";
  const double crossed = run.TimeOf(LogText("CrossedFinish "));
  ASSERT_GT(crossed, 15);
  EXPECT_GT(run.TimeOf(Ending(false), crossed), crossed);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), crossed);
  EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
}

TEST(PenScenario, TheCrusherLaneTakesEveryPieceAndFails) {
  const Played run = Play("levels/pen0.json", "pen0_fail.json", 18);
  ASSERT_EQ(run.status, 0) << run.err;
  const double failed = run.TimeOf(Ending(true));
  ASSERT_GT(failed, 10);
  EXPECT_LT(run.TimeOf(LogText("CrossedFinish ")), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, failed), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}}, failed), failed) << "the same level is rebuilt";
}

TEST(ShapeScenario, ThreeShapesAreMatchedTheBadgeHidesAndTheLevelFinishes) {
  const Played run = Play("levels/shapes0.json", "shapes0_finish.json", 26, 2);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Times(LogText("Manager.instance.currentShapeNum 0")).size(), 3u);
  EXPECT_EQ(run.Times(SoundNamed("GroundLand")).size(), 3u);
  EXPECT_EQ(run.Times(SoundNamed("PickupShape")).size(), 3u);
  EXPECT_EQ(run.Times(SoundNamed("UnloadShape")).size(), 3u);
  const std::vector<double> shown = run.Times({{"kind", "screen"}, {"op", "ShowPercent"}});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(run.Times(SoundNamed("PassBarrier")).size(), 3u);
  // The badge is hidden by the next new shape, and 3 s after the last shape.
  EXPECT_NEAR(run.TimeOf({{"kind", "screen"}, {"op", "HidePercent"}}, shown[2] + 1e-3), shown[2] + 3, 1e-3);
  EXPECT_GT(run.TimeOf(SoundNamed("HatchUnveil")), shown[2]);
  const double crossed = run.TimeOf(LogText("CrossedFinish "));
  ASSERT_GT(crossed, 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, crossed), 0);
  EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
}

TEST(ShapeScenario, SteeringOffTheRoadFails) {
  const Played run = Play("levels/shapes0.json", "shapes0_fall.json", 9, 2);
  ASSERT_EQ(run.status, 0) << run.err;
  const double fell = run.TimeOf(LogText("CarPlayer - FallOffEdgeDeath"));
  ASSERT_GT(fell, 0);
  EXPECT_GT(run.TimeOf(Ending(true), fell), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell), 0);
}

}  // namespace
