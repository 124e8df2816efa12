// The pointer-tool templates and the control-scheme scenes played headless by
// the input scripts of tests/levels through the real stackdash-headless
// executable on the shipped content: the drawing board, the plates and rings,
// the tap scheme and the colour-button scheme, each to the end of its level.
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

// Wraps an argument in single quotes for the shell. A quote inside it closes the string, adds an
// escaped quote and opens the string again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What one run of the executable leaves behind, copied into memory so that it outlives the
// temporary folders.
struct Outcome {
  // Stays -1 unless the process exits normally, so a run killed by a signal cannot pass for exit
  // code 0.
  int status = -1;
  std::string err;
  std::vector<json> trace;

  // A record matches when it holds every key of `match` with an equal value. Extra keys in the
  // record are ignored, and an empty `match` fits any record.
  bool Matches(const json& r, const json& match) const {
    for (auto it = match.begin(); it != match.end(); ++it)
      if (!r.contains(it.key()) || r[it.key()] != *it) return false;
    return true;
  }
  // Gives the time of the first matching record at or after `from`, or -1 when there is none. The
  // start is inclusive, with 1e-9 of slack for rounding, so an event at exactly `from` is found;
  // callers that need a later one compare with GT.
  double TimeOf(const json& match, double from = 0) const {
    for (const json& r : trace)
      if (r["t"].get<double>() >= from - 1e-9 && Matches(r, match)) return r["t"].get<double>();
    return -1;
  }
  // Counts over the whole trace, with no start time, so a count of 0 means the event never
  // occurred in the run.
  int Count(const json& match) const {
    int n = 0;
    for (const json& r : trace) n += Matches(r, match) ? 1 : 0;
    return n;
  }
};

// Plays `script` on the shipped content with extra options (--level or --scene).
Outcome Play(const std::vector<std::string>& extra, const std::string& script, double seconds) {
  // A new save folder for each call keeps progress from one run out of the next. Both folders must
  // last until the output files have been read.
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
  // Each argument is quoted on its own, while the redirection signs stay outside the quotes so
  // that the shell acts on them.
  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a : args) cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  Outcome run;
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status and not the exit code, so the code has to be unpacked from
  // it.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = sd::test::ReadFile(work / "err");
  std::istringstream in(sd::test::ReadFile(work / "trace.jsonl"));
  // The trace holds one JSON object per line. Blank lines are skipped, and a malformed line makes
  // json::parse throw, which fails the test.
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) run.trace.push_back(json::parse(line));
  return run;
}

// A won level: the runner's win, the level end and the next level's setup
// after the complete screen's button.
void ExpectWon(const Outcome& run) {
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}}), 0) << "fell off the track";
  EXPECT_EQ(run.Count({{"kind", "runner"}, {"fail", true}}), 0);
  // From here each search starts at the time of the event before it, which proves the order as
  // well as the presence. A missing event gives -1 and fails the comparison. ASSERT leaves only
  // this helper, so the calling test carries on.
  const double crossed = run.TimeOf({{"kind", "log"}, {"text", "CrossedFinish "}});
  ASSERT_GT(crossed, 0) << "the runner crosses the finish line";
  const double won = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}, crossed);
  ASSERT_GT(won, crossed);
  const double next = run.TimeOf({{"kind", "screen"}, {"op", "NextTapped"}}, won);
  ASSERT_GT(next, won);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}}, next), next);
}

// The losing counterpart of ExpectWon: fall, failed end, then a setup of template 0, each strictly
// later than the last.
void ExpectFellAndRebuilt(const Outcome& run) {
  const double fell = run.TimeOf({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}});
  ASSERT_GT(fell, 1.5);
  const double ended = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell);
  ASSERT_GT(ended, fell);
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}, {"template", 0}}, ended), ended);
  // Looks at the whole run, so a completion before the fall would fail this too.
  EXPECT_EQ(run.Count({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), 0);
}

TEST(PointerScenarioLevels, DrawingBoardClosedLoopSendsTheRunnerToTheFinish) {
  const Outcome run = Play({"--level", "levels/draw0.json"}, "draw0_finish.json", 20);
  ASSERT_EQ(run.status, 0) << run.err;
  const double closed = run.TimeOf({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}});
  // Also fails when the loop never closes, since -1 is below the bound.
  ASSERT_GT(closed, 3.8) << "the loop is closed";
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}}), 1);
  EXPECT_GE(run.Count({{"kind", "haptic"}, {"type", "light"}}), 10) << "every sample ticks";
  // The search starts at `closed`, so equality means the sound carries the same timestamp as the
  // closing of the loop, not merely a later one.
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
  // Of the 10 point updates expected below, the first stretch in the middle lane gives 1 + 3 + 1 +
  // 1 = 6, the left lane 3 and the last plate 1.
  const Outcome run = Play({"--level", "levels/plates0.json"}, "plates0_finish.json", 26);
  ASSERT_EQ(run.status, 0) << run.err;
  // Middle lane: plate, three rings, the bonus gate, a cylinder; left lane:
  // three rings; middle again: a plate. The other lanes' objects stay quiet.
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdatePoints"}}), 10);
  // One for each of the two plates hit.
  EXPECT_EQ(run.Count({{"kind", "sound"}, {"name", "DestructGlass"}}), 2);
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdateCollected"}}), 6) << "every ring counts as collected";
  // 30 + 3 × 5 + 50 + 20 + 3 × 5 + 30
  EXPECT_GT(run.TimeOf({{"kind", "prefs"}, {"key", "bestScore"}, {"value", 160}}), 0);
  // In a log record "level" is the severity, unlike the records whose kind is "level".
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
  // Exactly one, so a second press that was also taken as a start would fail here.
  EXPECT_EQ(run.Count({{"kind", "sound"}, {"name", "IdleRev"}}), 1);
  // The later press to steer right is ignored: the middle lane's plate,
  // rings, gate, cylinder and plate, nothing of the outer lanes.
  EXPECT_EQ(run.Count({{"kind", "screen"}, {"op", "UpdatePoints"}}), 7);
  // ExpectWon accepts any template in the setup that follows the win, so the template is checked
  // here.
  EXPECT_EQ(run.Count({{"kind", "level"}, {"event", "setup"}, {"template", 1}}), 1);
  ExpectWon(run);
}

TEST(PointerScenarioLevels, ColourSchemeShowsThePanelAndDrawsOnItsFirstLevel) {
  const Outcome run = Play({"--scene", "scenes/scheme1.json"}, "scheme1_finish.json", 20);
  ASSERT_EQ(run.status, 0) << run.err;
  // The bound also rules out the -1 of a sound that never played.
  EXPECT_GT(run.TimeOf({{"kind", "sound"}, {"name", "ColorChoose"}}), 1.5) << "a colour button answers";
  EXPECT_EQ(run.Count({{"kind", "log"}, {"text", "Setting LOOP COMPLETE "}}), 1);
  ExpectWon(run);
}

}  // namespace
