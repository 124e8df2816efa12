// The pen and shape templates played headless through their input scripts:
// the pen's middle lane spends ink at patches, loses its upper pieces at the
// barrier top, is cut by the slicer and finishes; its right lane is crushed
// and fails. The shape level, from a save at the third level (whose start
// shape is 0), captures three targets, matches each at a boulder, hides the
// badge 3 s after the last, opens the hatch and finishes; steering off the
// road fails it.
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

struct Played {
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
  std::vector<double> Times(const json& match) const {
    std::vector<double> out;
    for (const json& r : trace)
      if (Matches(r, match)) out.push_back(r["t"].get<double>());
    return out;
  }
};

Played Play(const std::string& level, const std::string& script, double seconds, int atLevel = 0) {
  sd::test::TempFolder save, work;
  sd::test::WriteFile(save / "prefs.json", json{{"currentLevel", atLevel}, {"realLevel", atLevel}}.dump());
  const std::string cmd = "'" + std::string(STACKDASH_HEADLESS_EXE) + "' --headless --content '" +
                          (fs::path(STACKDASH_SOURCE_DIR) / "content").string() + "' --save-dir '" +
                          save.path().string() + "' --seed 7 --level " + level + " --seconds " +
                          std::to_string(seconds) + " --input '" + sd::test::Fixture("levels/" + script).string() +
                          "' --trace '" + (work / "trace.jsonl").string() + "' >/dev/null 2>'" +
                          (work / "err").string() + "'";
  Played run;
  const int raw = std::system(cmd.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  return run;
}

json Log(const char* text) { return {{"kind", "log"}, {"text", text}}; }
json Sound(const char* name) { return {{"kind", "sound"}, {"name", name}}; }
json Ending(bool fail) { return {{"kind", "runner"}, {"op", "Finished"}, {"fail", fail}}; }

TEST(PenScenario, TheMiddleLaneSpendsInkAndFinishes) {
  const Played run = Play("levels/pen0.json", "pen0_finish.json", 27);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.Times(Log("HitPatch")).size(), 5u);
  EXPECT_GT(run.TimeOf(Log("Car player slicer")), 0);
  EXPECT_LT(run.TimeOf(Ending(true)), 0) << "no piece lost the run";
  const double crossed = run.TimeOf(Log("CrossedFinish "));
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
  EXPECT_LT(run.TimeOf(Log("CrossedFinish ")), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, failed), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}}, failed), failed) << "the same level is rebuilt";
}

TEST(ShapeScenario, ThreeShapesAreMatchedTheBadgeHidesAndTheLevelFinishes) {
  const Played run = Play("levels/shapes0.json", "shapes0_finish.json", 26, 2);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Times(Log("Manager.instance.currentShapeNum 0")).size(), 3u);
  EXPECT_EQ(run.Times(Sound("GroundLand")).size(), 3u);
  EXPECT_EQ(run.Times(Sound("PickupShape")).size(), 3u);
  EXPECT_EQ(run.Times(Sound("UnloadShape")).size(), 3u);
  const std::vector<double> shown = run.Times({{"kind", "screen"}, {"op", "ShowPercent"}});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(run.Times(Sound("PassBarrier")).size(), 3u);
  // The badge is hidden by the next new shape, and 3 s after the last shape.
  EXPECT_NEAR(run.TimeOf({{"kind", "screen"}, {"op", "HidePercent"}}, shown[2] + 1e-3), shown[2] + 3, 1e-3);
  EXPECT_GT(run.TimeOf(Sound("HatchUnveil")), shown[2]);
  const double crossed = run.TimeOf(Log("CrossedFinish "));
  ASSERT_GT(crossed, 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, crossed), 0);
  EXPECT_EQ(run.err.find("error"), std::string::npos) << run.err;
}

TEST(ShapeScenario, SteeringOffTheRoadFails) {
  const Played run = Play("levels/shapes0.json", "shapes0_fall.json", 9, 2);
  ASSERT_EQ(run.status, 0) << run.err;
  const double fell = run.TimeOf(Log("CarPlayer - FallOffEdgeDeath"));
  ASSERT_GT(fell, 0);
  EXPECT_GT(run.TimeOf(Ending(true), fell), 0);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell), 0);
}

}  // namespace
