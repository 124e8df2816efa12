// Launch and saved progress: the start screen's timing, the preference keys
// of a first launch, resuming, and a store written by something else.
#include <gtest/gtest.h>

#include "scenario/LoopScenarioGame.h"

using loop_test::kFrame;
using loop_test::LoopGame;

// Checks what a launch reads, writes and builds, starting from an empty save folder, a full one,
// and ones whose stored level fits no template. LoopGame saves the given preferences before it
// creates the world, so the game meets them at launch; the trace then shows the keys written and
// the template set up. The first two tests only let time pass, while the last also taps play.
TEST(LoopScenarioLaunch, FirstLaunchWritesDefaultsBuildsLevelAndOpensStartScreen) {
  LoopGame g;
  g.Until(1.5);

  // The ten keys, in table order, with their defaults.
  std::vector<std::pair<std::string, int64_t>> written;
  for (const auto* r : g.w().trace.Of("prefs"))
    written.emplace_back(loop_test::Str(*r, "key"), std::get<int64_t>(*r->Find("value")));
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"sfx", 1},          {"vibe", 1},      {"bestScore", 0},  {"character", 0}, {"stars", 0},
      {"currentLevel", 0}, {"realLevel", 0}, {"interLevel", 0}, {"carLevel", 0},  {"starsCollected", 0}};
  EXPECT_EQ(written, expected);

  EXPECT_EQ(g.Setups(), std::vector<int64_t>{0});
  EXPECT_NEAR(g.TimeOf("level", "event", "setup"), 0.1, 1e-6);
  EXPECT_NEAR(g.TimeOf("screen", "op", "OpenChangerJust"), 0.7, 1e-6);
  EXPECT_NEAR(g.TimeOf("screen", "op", "OpenWin"), 0.8, 1e-6);
  EXPECT_NEAR(g.TimeOf("screen", "op", "DelFade"), 1.0, 1e-6);
  EXPECT_TRUE(g.w().scene().Find("PlayButton"));
  EXPECT_EQ(g.manager().level, 0);
  EXPECT_EQ(g.manager().realLevel, 0);
  EXPECT_TRUE(g.w().Logged("Manager SetData"));
  EXPECT_TRUE(g.w().Logged("Manager.instance.realLevel 0"));
}

TEST(LoopScenarioLaunch, LaterLaunchResumesAndKeepsStoredSwitches) {
  // All ten keys are present, so no default is left to fill in and the launch can be expected to
  // write nothing.
  LoopGame g({.prefs = {{"sfx", 0},
                        {"vibe", 0},
                        {"bestScore", 55},
                        {"character", 2},
                        {"currentLevel", 1},
                        {"realLevel", 4},
                        {"interLevel", 0},
                        {"stars", 0},
                        {"carLevel", 0},
                        {"starsCollected", 3}}});
  g.Until(1.0);
  EXPECT_EQ(g.Count("prefs"), 0) << "nothing is rewritten on a later launch";
  EXPECT_EQ(g.manager().level, 1);
  EXPECT_EQ(g.manager().realLevel, 4);
  EXPECT_EQ(g.manager().starsCollected, 3);
  EXPECT_EQ(g.Setups(), std::vector<int64_t>{1});
  EXPECT_TRUE(g.w().Logged("Manager.instance.level 1"));
}

TEST(LoopScenarioLaunch, StoredLevelOutsideTheTemplatesStartsAtTheFirst) {
  // Valid templates are 0 to 2: 3 is just past the end, -1 just before the start and 7 far
  // outside. Each leads to template 0, while realLevel keeps its stored 9.
  for (int stored : {7, -1, 3}) {
    SCOPED_TRACE(stored);
    LoopGame g({.prefs = {{"currentLevel", stored}, {"realLevel", 9}}});
    g.PlayFirstLevel();
    EXPECT_EQ(g.manager().level, 0);
    EXPECT_EQ(g.Setups(), std::vector<int64_t>{0});
    EXPECT_TRUE(g.manager().allowShot) << "the level plays";
    EXPECT_EQ(g.manager().realLevel, 9);
  }
}
