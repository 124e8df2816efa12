// Each shipped level played headless from the start screen by the input
// scripts of tests/levels: one steers round every hole and fail pad to the
// finish and completes the level, one steers off the track and fails it.
// They run through the real stackdash-headless executable on the real
// content folder, each from a save folder that starts at that level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using nlohmann::json;
using Outcome = sd::test::Played;

// Plays `script` on the shipped content from a save folder at template `level`.
Outcome Play(int level, const std::string& script, double seconds, int seed = 7) {
  return sd::test::Play(
      {.script = script, .seconds = seconds, .seed = static_cast<uint64_t>(seed), .startLevel = level});
}

class RunnerScenarioLevels : public ::testing::TestWithParam<int> {};

TEST_P(RunnerScenarioLevels, SteeringToTheFinishCompletesTheLevel) {
  const int level = GetParam();
  // Level 1 ends at the bonus sign after the crowd finish.
  const Outcome run = Play(level, "level" + std::to_string(level) + "_finish.json", level == 1 ? 44 : 36);
  ASSERT_EQ(run.status, 0) << run.err;

  const double start = run.TimeOf({{"kind", "analytics"}, {"event", "start"}, {"level", std::to_string(level)}});
  ASSERT_GT(start, 0);
  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "setup"}, {"template", level}}));
  EXPECT_FALSE(run.First({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}})) << "fell off the track";
  EXPECT_FALSE(run.First({{"kind", "runner"}, {"fail", true}})) << "a fail pad or a fall ended the run";

  const double crossed = run.TimeOf({{"kind", "log"}, {"text", "CrossedFinish "}});
  ASSERT_GT(crossed, 20) << "the runner crosses the finish line";
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "FinishLine"}}, crossed));
  const double won = run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", false}}, crossed);
  ASSERT_GT(won, crossed);
  // Level 1 ends at the bonus sign, the others at a brick wall.
  if (level == 1)
    EXPECT_TRUE(run.First({{"kind", "log"}, {"text", "CarPlkayer - BonusSign"}}, crossed));
  else
    EXPECT_TRUE(run.First({{"kind", "log"}, {"text", "BrickStopcrossedBonus True"}}, crossed));

  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, won));
  EXPECT_TRUE(run.First(
      {{"kind", "analytics"}, {"event", "complete"}, {"level", std::to_string(level + 1)}, {"status", "completed"}},
      won));
  EXPECT_TRUE(run.First({{"kind", "prefs"}, {"key", "realLevel"}, {"value", level + 1}}, won));
  EXPECT_EQ(run.prefs["realLevel"], level + 1);
  EXPECT_EQ(run.prefs["currentLevel"], (level + 1) % 3);

  // The complete screen's button brings the next template and its start screen.
  const double next = run.TimeOf({{"kind", "screen"}, {"op", "NextTapped"}}, won);
  ASSERT_GT(next, won);
  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "setup"}, {"template", (level + 1) % 3}}, next));
  EXPECT_TRUE(run.First({{"kind", "screen"}, {"op", "OpenWin"}}, next));
}

TEST_P(RunnerScenarioLevels, SteeringOffTheEdgeFailsAndRebuildsTheSameLevel) {
  const int level = GetParam();
  const Outcome run = Play(level, "level" + std::to_string(level) + "_fall.json", 12);
  ASSERT_EQ(run.status, 0) << run.err;

  const double fell = run.TimeOf({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}});
  ASSERT_GT(fell, 1.5) << "the runner leaves the track";
  const double failed = run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", true}}, fell);
  EXPECT_NEAR(failed - fell, 0.5, 1e-6);  // the finish delay
  const double ended = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell);
  ASSERT_GT(ended, 0);
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "Restart"}}, ended));

  // The same template again behind the cover, then the start screen.
  const double rebuilt = run.TimeOf({{"kind", "level"}, {"event", "setup"}}, ended);
  ASSERT_GT(rebuilt, ended);
  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "setup"}, {"template", level}}, ended));
  EXPECT_TRUE(run.First({{"kind", "screen"}, {"op", "OpenWin"}}, rebuilt));

  // No progress changes.
  EXPECT_FALSE(run.First({{"kind", "analytics"}, {"event", "complete"}}));
  EXPECT_FALSE(run.First({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}));
  EXPECT_FALSE(run.First({{"kind", "prefs"}, {"key", "realLevel"}, {"value", level + 1}}));
  EXPECT_EQ(run.prefs["realLevel"], level);
  EXPECT_EQ(run.prefs["currentLevel"], level);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, RunnerScenarioLevels, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& p) { return "level" + std::to_string(p.param); });

// Level 1's people: the finishing run carries them across the sea, through the
// wall and into the crowd finish; one that loses them on the spikes fails at
// the wall; one seed and one script give the same game twice.
TEST(RunnerScenarioPeople, TheFinishingRunLaysTheBridgeAndPlaysTheCrowdFinish) {
  const Outcome run = Play(1, "level1_finish.json", 44);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "PickupPpl"}}));
  const double formed = run.TimeOf({{"kind", "log"}, {"text", "SpreadCont - GenerateSpread "}});
  ASSERT_GT(formed, 0);
  int rows = 0;
  for (const json& r : run.trace) rows += r["kind"] == "log" && r["text"] == "Hit SeaTrigger -----";
  EXPECT_EQ(rows, 13) << "twelve rows laid, then the sea has none left";
  const double left = run.TimeOf({{"kind", "log"}, {"text", "Hit exit SeaTrigger -----"}});
  ASSERT_GT(left, formed);
  // More than five people: the wall lets the runner through.
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "WallSmash"}}, left));
  EXPECT_FALSE(run.First({{"kind", "log"}, {"text", "BrickStopcrossedBonus False"}}));
  const double crossed = run.TimeOf({{"kind", "log"}, {"text", "CrossedFinish "}});
  ASSERT_GT(crossed, left);
  const double bonus = run.TimeOf({{"kind", "log"}, {"text", "EndOfMainSpline"}}, crossed);
  ASSERT_GT(bonus, crossed);
  const double dive = run.TimeOf({{"kind", "log"}, {"text", "CarPlayer - StartMainDive amIs 50"}}, bonus);
  ASSERT_GT(dive, bonus);
  EXPECT_NEAR(run.TimeOf({{"kind", "sound"}, {"name", "StarVoiceYippee"}}, dive) - dive, 0.1, 1e-6);
  const double ball = run.TimeOf({{"kind", "log"}, {"text", "BechBallHit"}}, dive);
  ASSERT_GT(ball, dive);
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "BurstBeachball"}}, ball));
  EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "StarVoiceWee"}}, ball));
  EXPECT_TRUE(run.First({{"kind", "haptic"}, {"type", "selection"}}, dive)) << "the crowd buzzes";
  const double sign = run.TimeOf({{"kind", "log"}, {"text", "CarPlkayer - BonusSign"}}, ball);
  ASSERT_GT(sign, ball);
  EXPECT_TRUE(run.First({{"kind", "runner"}, {"op", "Finished"}, {"fail", false}}, sign));
  for (const json& r : run.trace)
    if (r["kind"] == "log" && r.contains("level")) ADD_FAILURE() << r.dump();
}

TEST(RunnerScenarioPeople, LosingThePeopleOnTheSpikesFailsAtTheWall) {
  const Outcome run = Play(1, "level1_fail_wall.json", 22);
  ASSERT_EQ(run.status, 0) << run.err;
  const double stopped = run.TimeOf({{"kind", "log"}, {"text", "BrickStopcrossedBonus False"}});
  ASSERT_GT(stopped, 0) << "five or fewer people: the wall stops the runner";
  EXPECT_FALSE(run.First({{"kind", "log"}, {"text", "CrossedFinish "}}));
  EXPECT_FALSE(run.First({{"kind", "log"}, {"text", "Hit SeaTrigger -----"}}, stopped));
  EXPECT_NEAR(run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", true}}) - stopped, 0, 1e-6);
  const double ended = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, stopped);
  ASSERT_GT(ended, 0);
  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "setup"}, {"template", 1}}, ended));
  EXPECT_EQ(run.prefs["realLevel"], 1);
}

TEST(RunnerScenarioPeople, OneSeedAndOneScriptGiveTheSameTraceTwice) {
  const Outcome a = Play(1, "level1_finish.json", 44, 99);
  const Outcome b = Play(1, "level1_finish.json", 44, 99);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_GT(a.trace.size(), 150u);
  ASSERT_EQ(a.trace.size(), b.trace.size());
  for (size_t i = 0; i < a.trace.size(); ++i) ASSERT_EQ(a.trace[i], b.trace[i]) << "record " << i;
  EXPECT_TRUE(a.First({{"kind", "log"}, {"text", "CarPlkayer - BonusSign"}})) << "seed 99 plays the level through too";
}

}  // namespace
