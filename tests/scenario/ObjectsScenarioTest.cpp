// The small objects' level played headless by the input scripts of
// tests/levels through the real stackdash-headless executable: one script
// steers round the fail pads under the scissor lift and the windmill, cuts
// the sign over the road with a press and finishes; one steers off the road.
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

  bool Matches(const json& r, const json& match) const {
    for (auto it = match.begin(); it != match.end(); ++it)
      if (!r.contains(it.key()) || r[it.key()] != *it) return false;
    return true;
  }
  double TimeOf(const json& match, double from = 0) const {
    for (const json& r : trace)
      if (r["t"].get<double>() >= from - 1e-9 && Matches(r, match)) return r["t"].get<double>();
    return -1;
  }
  int Count(const json& match) const {
    int n = 0;
    for (const json& r : trace) n += Matches(r, match) ? 1 : 0;
    return n;
  }
};

// Plays `script` on the shipped content with extra options (--level or --scene).
Outcome Play(const std::vector<std::string>& extra, const std::string& script, double seconds) {
  sd::test::TempFolder save, work;
  std::vector<std::string> args = {"--headless",
                                   "--content",
                                   (fs::path(STACKDASH_SOURCE_DIR) / "content").string(),
                                   "--save-dir",
                                   save.path().string(),
                                   "--seed",
                                   "7",
                                   "--seconds",
                                   std::to_string(seconds),
                                   "--input",
                                   sd::test::Fixture("levels/" + script).string(),
                                   "--trace",
                                   (work / "trace.jsonl").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  Outcome run;
  const int raw = std::system(cmd.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  return run;
}

// A won level: the runner's win, the level end and the next level's setup
// after the complete screen's button.
void ExpectWon(const Outcome& run) {
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}}), 0) << "fell off the track";
  EXPECT_EQ(run.Count({{"kind", "runner"}, {"fail", true}}), 0);
  const double crossed = run.TimeOf({{"kind", "log"}, {"text", "CrossedFinish "}});
  ASSERT_GT(crossed, 0) << "the runner crosses the finish line";
  const double won = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, crossed);
  ASSERT_GT(won, crossed);
  const double next = run.TimeOf({{"kind", "screen"}, {"op", "NextTapped"}}, won);
  ASSERT_GT(next, won);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}}, next), next);
}

void ExpectFellAndRebuilt(const Outcome& run) {
  const double fell = run.TimeOf({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}});
  ASSERT_GT(fell, 1.5);
  const double ended = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell);
  ASSERT_GT(ended, fell);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}, {"template", 0}}, ended), ended);
  EXPECT_EQ(run.Count({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), 0);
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
