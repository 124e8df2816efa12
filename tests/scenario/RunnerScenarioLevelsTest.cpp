// Each shipped level played headless from the start screen by the input
// scripts of tests/levels: one steers round every hole and fail pad to the
// finish and completes the level, one steers off the track and fails it.
// They run through the real stackdash-headless executable on the real
// content folder, each from a save folder that starts at that level.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Outcome {
  int status = -1;
  std::string err;
  std::vector<json> trace;
  json prefs;

  // The first record matching every field of `match`, or null.
  const json* First(const json& match, double from = 0) const {
    for (const json& r : trace) {
      if (r["t"].get<double>() < from - 1e-9) continue;
      bool all = true;
      for (auto it = match.begin(); it != match.end() && all; ++it)
        all = r.contains(it.key()) && r[it.key()] == *it;
      if (all) return &r;
    }
    return nullptr;
  }
  double TimeOf(const json& match, double from = 0) const {
    const json* r = First(match, from);
    return r ? (*r)["t"].get<double>() : -1;
  }
};

// Plays `script` on the shipped content from a save folder at template `level`.
Outcome Play(int level, const std::string& script, double seconds) {
  sd::test::TempFolder save, work;
  sd::test::WriteFile(save / "prefs.json", json{{"currentLevel", level}, {"realLevel", level}}.dump());
  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a :
       {std::string("--headless"), std::string("--content"), (fs::path(STACKDASH_SOURCE_DIR) / "content").string(),
        std::string("--save-dir"), save.path().string(), std::string("--seed"), std::string("7"),
        std::string("--seconds"), std::to_string(seconds), std::string("--input"),
        sd::test::Fixture("levels/" + script).string(), std::string("--trace"), (work / "trace.jsonl").string()})
    cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  Outcome run;
  const int raw = std::system(cmd.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  run.prefs = json::parse(sd::test::ReadFile(save / "prefs.json"));
  return run;
}

class RunnerScenarioLevels : public ::testing::TestWithParam<int> {};

TEST_P(RunnerScenarioLevels, SteeringToTheFinishCompletesTheLevel) {
  const int level = GetParam();
  const Outcome run = Play(level, "level" + std::to_string(level) + "_finish.json", 36);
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
  // Level 1 ends at a window, the others at a brick wall.
  if (level == 1)
    EXPECT_TRUE(run.First({{"kind", "sound"}, {"name", "Glass"}}, crossed));
  else
    EXPECT_TRUE(run.First({{"kind", "log"}, {"text", "BrickStopcrossedBonus True"}}, crossed));

  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, won));
  EXPECT_TRUE(run.First({{"kind", "analytics"},
                         {"event", "complete"},
                         {"level", std::to_string(level + 1)},
                         {"status", "completed"}},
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

}  // namespace
