// The small objects' level played headless by the input scripts of
// tests/levels through the real stackdash-headless executable: one script
// steers round the fail pads under the scissor lift and the windmill, cuts
// the sign over the road with a press and finishes; one steers off the road.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using Outcome = sd::test::Played;
using sd::test::ExpectFellAndRebuilt;
using sd::test::ExpectWon;

// Plays `script` on the shipped content with extra options (--level or --scene).
Outcome Play(const std::vector<std::string>& extra, const std::string& script, double seconds) {
  return sd::test::Play({.script = script, .seconds = seconds, .extra = extra});
}

TEST(ObjectsScenarioLevels, SteersRoundThePadsCutsTheSignAndFinishes) {
  const Outcome run = Play({"--level", "levels/objects0.json"}, "objects0_finish.json", 26);
  ASSERT_EQ(run.status, 0) << run.err;
  // The press at 12.67 s comes while the sign over the road is within the
  // cutter's reach of the camera; the earlier press (the steering one) is not.
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "JointBreaker cut LevelManager/Objects0/SignOverRoad/Sign"}}), 1);
  const double cut =
      run.TimeOf({{"kind", "log"}, {"text", "JointBreaker cut LevelManager/Objects0/SignOverRoad/Sign"}});
  EXPECT_NEAR(cut, 12.67, 0.05);
  EXPECT_EQ(run.Count({{"kind", "log"}, {"level", "warning"}}), 0) << run.err;
  EXPECT_EQ(run.Count({{"kind", "log"}, {"level", "error"}}), 0) << run.err;
  ExpectWon(run);
}

TEST(ObjectsScenarioLevels, UnsteeredRunEndsOnTheScissorLiftsPad) {
  const Outcome run = Play({"--level", "levels/objects0.json"}, "objects0_idle.json", 8);
  ASSERT_EQ(run.status, 0) << run.err;
  const double failed = run.TimeOf({{"kind", "runner"}, {"fail", true}});
  // 300 along the road at 70 a second from the start at about 1.5 s.
  EXPECT_NEAR(failed, 1.47 + 300 / 70.0, 0.2);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, failed), 0);
}

TEST(ObjectsScenarioLevels, Fall) {
  const Outcome run = Play({"--level", "levels/objects0.json"}, "objects0_fall.json", 10);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFellAndRebuilt(run);
  EXPECT_EQ(run.Count({{"kind", "log"}, {"level", "warning"}}), 0) << run.err;
}

}  // namespace
