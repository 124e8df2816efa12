// The puzzle grid, race and small-objects levels played on their own
// (--level) by the input scripts of tests/levels through the real
// stackdash-headless executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using sd::test::Played;

// Plays the template levels/`level` on its own.
Played Play(const std::string& level, const std::string& script, double seconds) {
  return sd::test::Play({.script = script, .seconds = seconds, .extra = {"--level", "levels/" + level}});
}

TEST(GridRaceScenario, ThreeRowsHoppedMatchTheGridAndWin) {
  const Played run = Play("puzzle0.json", "puzzle0_finish.json", 8);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Warnings(), std::vector<std::string>{});
  EXPECT_GT(run.TimeOfLog("CubeGen --- "), 0);
  EXPECT_GT(run.TimeOfLog("DumpInEnclusure "), 0);
  EXPECT_EQ(run.All("sound", "name", "RestCell").size(), 9u);
  const double won = run.TimeOfLog("Lvelfinished");
  ASSERT_GT(won, 0);
  EXPECT_EQ(run.TimeOfLog("Level fibn rout"), won);
  EXPECT_EQ(run.TimeOf("sound", "name", "AllMatched2048"), won);
  EXPECT_EQ(run.Results(), std::vector<std::string>{"completed"});
  EXPECT_LT(run.TimeOfLog("CarPlayer - FallOffEdgeDeath"), 0);
}

TEST(GridRaceScenario, ALeftOutRowLeavesTheGridUnmatchedUntilTheRoadEnds) {
  const Played run = Play("puzzle0.json", "puzzle0_fail.json", 24);
  ASSERT_EQ(run.status, 0) << run.err;
  // Rows 1 and 3, a reset, then row 2 alone: never all nine at once.
  EXPECT_EQ(run.All("sound", "name", "RestCell").size(), 9u);
  EXPECT_LT(run.TimeOfLog("Lvelfinished"), 0);
  EXPECT_GT(run.TimeOfLog("CarPlayer - FallOffEdgeDeath"), 20);
  EXPECT_EQ(run.Results(), std::vector<std::string>{"failed"});
}

TEST(GridRaceScenario, PushingTheSecondRunnerFromBehindThenRunningToTheFinish) {
  const Played run = Play("race0.json", "race0_finish.json", 27);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Warnings(), std::vector<std::string>{});
  const double engaged = run.TimeOfLog("pec.enSize 0");
  const double back = run.TimeOfLog("HitBack SecondRunner");
  ASSERT_GT(engaged, 1.2) << "the second runner waits for the start";
  EXPECT_GT(back, engaged);
  EXPECT_GT(run.TimeOfLog("CrossedFinish "), back);
  EXPECT_EQ(run.Results(), std::vector<std::string>{"completed"});
}

TEST(GridRaceScenario, StayingInTheSecondRunnersLaneMeetsAFailPad) {
  const Played run = Play("race0.json", "race0_fail.json", 13);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GT(run.TimeOfLog("HitBack SecondRunner"), 0);
  EXPECT_LT(run.TimeOfLog("CrossedFinish "), 0);
  EXPECT_EQ(run.Results(), std::vector<std::string>{"failed"});
}

}  // namespace
