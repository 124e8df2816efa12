// The letter stack level (template 0) played headless by the input scripts of
// tests/levels through the real stackdash-headless executable: one script
// climbs, passes gates, barriers and push blocks and finishes; one steers into
// the deadly barrier; one takes the egg through one gate too many.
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

struct Played {
  int status = -1;
  std::string err;
  std::vector<json> trace;

  // Records of a kind whose `key` equals `value` (or starts with it when `prefix`).
  std::vector<const json*> All(const std::string& kind, const std::string& key, const std::string& value,
                               bool prefix = false) const {
    std::vector<const json*> out;
    for (const json& r : trace) {
      if (r["kind"] != kind || !r.contains(key) || !r[key].is_string()) continue;
      const std::string v = r[key].get<std::string>();
      if (prefix ? v.rfind(value, 0) == 0 : v == value) out.push_back(&r);
    }
    return out;
  }
  double TimeOfLog(const std::string& text, bool prefix = false) const {
    const auto all = All("log", "text", text, prefix);
    return all.empty() ? -1 : (*all.front())["t"].get<double>();
  }
  std::vector<bool> Endings() const {
    std::vector<bool> out;
    for (const json& r : trace)
      if (r["kind"] == "runner" && r["op"] == "Finished") out.push_back(r["fail"].get<bool>());
    return out;
  }
  bool Warned() const {
    for (const json& r : trace)
      if (r["kind"] == "log" && r.contains("level")) return true;
    return false;
  }
};

Played Play(const std::string& script, double seconds) {
  sd::test::TempFolder save, work;
  sd::test::WriteFile(save / "prefs.json", json{{"currentLevel", 0}, {"realLevel", 0}}.dump());
  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a :
       {std::string("--headless"), std::string("--content"), (fs::path(STACKDASH_SOURCE_DIR) / "content").string(),
        std::string("--save-dir"), save.path().string(), std::string("--seed"), std::string("7"),
        std::string("--seconds"), std::to_string(seconds), std::string("--input"),
        sd::test::Fixture("levels/" + script).string(), std::string("--trace"), (work / "trace.jsonl").string()})
    cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  Played run;
  const int raw = std::system(cmd.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  return run;
}

TEST(StackScenario, ClimbingThroughGatesBarriersAndPushBlocksToTheFinish) {
  const Played run = Play("level0_finish.json", 31);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(run.Warned()) << "the level plays without warnings";
  // A cap of the runner's colour, two rows of gates, the +2 pickup, two climbs.
  EXPECT_EQ(run.All("sound", "name", "PencilPickup").size(), 1u);
  EXPECT_EQ(run.All("log", "text", "Hit MultiGate -----").size(), 2u);
  EXPECT_EQ(run.All("log", "text", "Reduce ").size(), 2u);
  EXPECT_TRUE(run.TimeOfLog("Am is --- 2") > 0);
  EXPECT_EQ(run.All("sound", "name", "MatchBlock").size(), 2u);
  EXPECT_EQ(run.All("log", "text", "ClimbTrigger Hit ").size(), 2u);
  // Blocks laid: 4 and 2, one thrown off by the -1 pickup.
  EXPECT_EQ(run.All("sound", "name", "LoseBlock").size(), 7u);
  EXPECT_TRUE(run.TimeOfLog("Decreasing ....  amIs -1") > 0);
  // Barriers cleared (the drop has no log line), the push blocks engaged.
  EXPECT_EQ(run.All("log", "text", "BarrierClear barrierDeath False").size(), 2u);
  EXPECT_TRUE(run.TimeOfLog("pec.enSize 2") > 0);
  EXPECT_TRUE(run.TimeOfLog("pec.enSize 0") > run.TimeOfLog("pec.enSize 2"));
  EXPECT_LT(run.TimeOfLog("BarrierDeath hasCleared ", true), 0);
  EXPECT_LT(run.TimeOfLog("CarPlayer - FallOffEdgeDeath"), 0) << "the floors hold the runner at every height";
  EXPECT_LT(run.TimeOfLog("Finishing up here ", true), 0);
  // The finish line, the brick wall, and a won level.
  EXPECT_GT(run.TimeOfLog("CrossedFinish "), run.TimeOfLog("BarrierClear barrierDeath False"));
  EXPECT_TRUE(run.TimeOfLog("BrickStopcrossedBonus True") > 0);
  EXPECT_EQ(run.Endings(), std::vector<bool>{false});
}

TEST(StackScenario, SteeringIntoTheDeadlyBarrierFails) {
  const Played run = Play("level0_fail_barrier.json", 21);
  ASSERT_EQ(run.status, 0) << run.err;
  const double died = run.TimeOfLog("BarrierDeath hasCleared True");
  ASSERT_GT(died, 0);
  EXPECT_EQ(run.Endings(), std::vector<bool>{true});
  const auto ended = run.All("runner", "op", "Finished");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_NEAR((*ended[0])["t"].get<double>() - died, 0.5, 1e-6);  // the finish delay
  EXPECT_LT(run.TimeOfLog("CrossedFinish "), 0);
}

TEST(StackScenario, AThirdGateFinishesTheEgg) {
  const Played run = Play("level0_fail_egg.json", 19);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto gates = run.All("log", "text", "Hit MultiGate -----");
  ASSERT_EQ(gates.size(), 3u);
  const double third = (*gates[2])["t"].get<double>();
  const double finishing = run.TimeOfLog("Finishing up here ", true);
  EXPECT_NEAR(finishing - third, 1.0, 1e-6);
  const auto ended = run.All("runner", "op", "Finished");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_NEAR((*ended[0])["t"].get<double>() - third, 2.0, 1e-6);
  EXPECT_EQ(run.Endings(), std::vector<bool>{true});
  EXPECT_LT(run.TimeOfLog("BarrierDeath hasCleared ", true), 0);
}

}  // namespace
