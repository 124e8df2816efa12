// The puzzle grid, race and small-objects levels played on their own
// (--level) by the input scripts of tests/levels through the real
// stackdash-headless executable.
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

// Runs the headless executable as a child process on one level with scripted input, then checks
// the trace it leaves. Play quotes each argument for the shell, waits for the process and gathers
// exit status, error output and trace records into a Played, which the tests query by record kind
// and field. Each test requires a zero status first, because a run that broke off would make the
// later checks for absent records meaningless. Times come from the "t" field of a record, and -1
// stands for no such record, so an expectation of less than 0 means that the event did not happen.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct Played {
  int status = -1;
  std::string err;
  std::vector<json> trace;

  // The pointers refer to elements of trace, so they hold only while this Played lives and its
  // trace is unchanged. A missing or non-string field is passed over, and each record must have a
  // "kind".
  std::vector<const json*> All(const std::string& kind, const std::string& key, const std::string& value) const {
    std::vector<const json*> out;
    for (const json& r : trace)
      if (r["kind"] == kind && r.contains(key) && r[key].is_string() && r[key] == value) out.push_back(&r);
    return out;
  }
  double TimeOf(const std::string& kind, const std::string& key, const std::string& value) const {
    const auto all = All(kind, key, value);
    return all.empty() ? -1 : (*all.front())["t"].get<double>();
  }
  double TimeOfLog(const std::string& text) const { return TimeOf("log", "text", text); }
  // The results of the level end events, in order.
  std::vector<std::string> Results() const {
    std::vector<std::string> out;
    for (const json& r : trace)
      if (r["kind"] == "level" && r["event"] == "end") out.push_back(r["result"].get<std::string>());
    return out;
  }
  // A log record counts as a warning when it has a "level" field, whatever that field holds.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const json& r : trace)
      if (r["kind"] == "log" && r.contains("level")) out.push_back(r["text"].get<std::string>());
    return out;
  }
};

// The folders are local to this call, so the trace and the error output are read into the result
// before it returns.
Played Play(const std::string& level, const std::string& script, double seconds) {
  sd::test::TempFolder save, work;
  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a :
       {std::string("--headless"), std::string("--content"), (fs::path(STACKDASH_SOURCE_DIR) / "content").string(),
        std::string("--level"), "levels/" + level, std::string("--save-dir"), save.path().string(),
        std::string("--seed"), std::string("7"), std::string("--seconds"), std::to_string(seconds),
        std::string("--input"), sd::test::Fixture("levels/" + script).string(), std::string("--trace"),
        (work / "trace.jsonl").string()})
    cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  Played run;
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not an exit code. Anything but a normal exit becomes -1,
  // which fails the tests' check for 0.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  return run;
}

TEST(GridRaceScenario, ThreeRowsHoppedMatchTheGridAndWin) {
  const Played run = Play("puzzle0.json", "puzzle0_finish.json", 8);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.Warnings(), std::vector<std::string>{});
  EXPECT_GT(run.TimeOfLog("CubeGen --- "), 0);
  EXPECT_GT(run.TimeOfLog("DumpInEnclusure "), 0);
  // Three rows of three cells, one sound for each.
  EXPECT_EQ(run.All("sound", "name", "RestCell").size(), 9u);
  const double won = run.TimeOfLog("Lvelfinished");
  ASSERT_GT(won, 0);
  // Exact equality is intended: the log lines and the sound must carry the same "t", so they
  // belong to one moment.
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
  // An absent record fails here too, since -1 is not above 1.2. The next two checks then fix the
  // order: engaged, pushed back, finish crossed.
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
