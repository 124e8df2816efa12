// The pointer-tool templates and the control-scheme scenes played headless by
// the input scripts of tests/levels through the real stackdash-headless
// executable on the shipped content: the drawing board, the plates and rings,
// the tap scheme and the colour-button scheme, each to the end of its level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using Outcome = sd::test::Played;

// Plays `script` on the shipped content with extra options (--level or --scene).
Outcome Play(const std::vector<std::string>& extra, const std::string& script, double seconds) {
  return sd::test::Play({.script = script, .seconds = seconds, .extra = extra});
}

using sd::test::ExpectFellAndRebuilt;
using sd::test::ExpectWon;

TEST(PointerScenarioLevels, DrawingBoardClosedLoopSendsTheRunnerToTheFinish) {
  const Outcome run = Play({"--level", "levels/draw0.json"}, "draw0_finish.json", 20);
  ASSERT_EQ(run.status, 0) << run.err;
  const double closed = run.TimeOf({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}});
  ASSERT_GT(closed, 3.8) << "the loop is closed";
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}}), 1);
  EXPECT_GE(run.Count({{"kind", "haptic"}, {"type", "light"}}), 10) << "every sample ticks";
  EXPECT_EQ(run.TimeOf({{"kind", "sound"}, {"name", "DestructGlass"}}, closed), closed) << "the board shatters";
  EXPECT_EQ(run.TimeOf({{"kind", "log"}, {"text", "Car Player - RestartWalk"}}, closed), closed);
  ExpectWon(run);
}

TEST(PointerScenarioLevels, DrawingBoardFall) {
  const Outcome run = Play({"--level", "levels/draw0.json"}, "draw0_fall.json", 10);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFellAndRebuilt(run);
}

TEST(PointerScenarioLevels, PlatesAndRingsEachShowTheirPointsInTheirLane) {
  const Outcome run = Play({"--level", "levels/plates0.json"}, "plates0_finish.json", 26);
  ASSERT_EQ(run.status, 0) << run.err;
  // Middle lane: plate, three rings, the bonus gate, a cylinder; left lane:
  // three rings; middle again: a plate. The other lanes' objects stay quiet.
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdatePoints"}}), 10);
  EXPECT_EQ(run.Count({{"kind", "sound"}, {"name", "DestructGlass"}}), 2);
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdateCollected"}}), 6) << "every ring counts as collected";
  // 30 + 3 × 5 + 50 + 20 + 3 × 5 + 30
  EXPECT_GT(run.TimeOf({{"kind", "prefs"}, {"key", "bestScore"}, {"value", 160}}), 0);
  EXPECT_EQ(run.Count({{"kind", "log"}, {"level", "warning"}}), 0) << run.err;
  ExpectWon(run);
}

TEST(PointerScenarioLevels, PlatesFall) {
  const Outcome run = Play({"--level", "levels/plates0.json"}, "plates0_fall.json", 10);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFellAndRebuilt(run);
}

TEST(PointerScenarioLevels, TapSchemeTakesOneTapAndRunsTheMiddleLaneToTheFinish) {
  const Outcome run = Play({"--scene", "scenes/scheme2.json"}, "scheme2_tap.json", 26);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Count({{"kind", "sound"}, {"name", "IdleRev"}}), 1);
  // The later press to steer right is ignored: the middle lane's plate,
  // rings, gate, cylinder and plate, nothing of the outer lanes.
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdatePoints"}}), 7);
  EXPECT_EQ(run.Count({{"kind", "level"}, {"event", "setup"}, {"template", 1}}), 1);
  ExpectWon(run);
}

TEST(PointerScenarioLevels, ColourSchemeShowsThePanelAndDrawsOnItsFirstLevel) {
  const Outcome run = Play({"--scene", "scenes/scheme1.json"}, "scheme1_finish.json", 20);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(run.TimeOf({{"kind", "sound"}, {"name", "ColorChoose"}}), 1.5) << "a colour button answers";
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}}), 1);
  ExpectWon(run);
}

}  // namespace
