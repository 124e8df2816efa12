/*
 * Runs the game headless in two ways and judges what it leaves behind: exit status, error text,
 * trace records and saved files. One group calls RunHeadless inside the test process, where a
 * probe component writes to the log, preferences, analytics, haptics and random services so that
 * their use shows in the trace. The other group starts the executable and reads its status and
 * output streams. Traces are read back as one JSON object a line and often compared as exact text,
 * so key order and number format count. A run that reuses a save folder starts from what the
 * earlier run stored there.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/headless/HeadlessRunner.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Analytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "platform/ui/Input.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

using namespace sd;
using sd::test::Fixture;
using sd::test::ReadFile;
using sd::test::TempFolder;
using OJson = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// Reports what a run does through every service, and each pointer sample.
struct HeadlessProbe : Component {
  // The order of these calls is part of the test: the trace is expected to begin with this first
  // log and to end with the warning below.
  void Start() override {
    Log("probe start");
    // Reading before writing makes the value a count of runs on one save folder: 1 in a fresh
    // folder, 2 when the same folder is used again.
    PlayerPrefs::SetInt("realLevel", PlayerPrefs::GetInt("realLevel") + 1);
    Analytics::Get().Initialize();
    Analytics::Get().Start(0);
    Haptics::Get().Trigger(HapticType::Success);
    // This line carries the seed into the trace: equal seeds must log the same number, and
    // different ones are told apart by it.
    Log("random ", Random::Get().Range(0, 1000000));
    LogWarning("probe warning");
  }
  void Update() override {
    // Logs the samples of the frame one by one rather than the pointer's final state, so two
    // events landing in one frame would both show. An action that is neither Down nor Up is
    // written as a move.
    for (const PointerSample& s : Input::Get().frameSamples()) {
      const char* what = s.action == PointerAction::Down ? "down " : s.action == PointerAction::Up ? "up " : "move ";
      Log(what, s.position);
    }
  }
};

// Parsed as ordered JSON because the tests check the order of keys; the plain json type sorts them
// by name and would hide a change.
std::vector<OJson> ReadTrace(const fs::path& file) { return sd::test::ParseJsonLines<OJson>(ReadFile(file)); }

// Keeps file order, so at(0) on the result is the first record of that kind, and at(0) throws when
// there is none.
std::vector<OJson> OfKind(const std::vector<OJson>& trace, const std::string& kind) {
  std::vector<OJson> out;
  for (const auto& r : trace)
    if (r["kind"] == kind) out.push_back(r);
  return out;
}

// Plays the probe scene in the test process, which is what lets it use a component type that the
// tests themselves define.
class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is shared by the whole process while SetUp runs before each test, so the probe
    // is registered only if an earlier test has not done it.
    TypeRegistry& r = TypeRegistry::Get();
    if (!r.Find("HeadlessProbe")) SD_REGISTER(r, HeadlessProbe);
  }
  // Leaves the length of the run open: each test sets frames or seconds itself. The trace lies in
  // the same folder as the saved files, so two runs with these options share their preferences and
  // write to the same trace path.
  HeadlessOptions Options() {
    HeadlessOptions o;
    o.contentRoot = Fixture("headless/fixtures/basic");
    o.scene = "probe.json";
    o.saveDir = save.path();
    o.trace = save / "trace.jsonl";
    o.seed = 5;
    return o;
  }
  // Replaces the error text of the previous run, so errors speaks only of the latest one.
  int Run(const HeadlessOptions& o) {
    std::ostringstream err;
    const int status = RunHeadless(o, err);
    errors = err.str();
    return status;
  }
  // GoogleTest builds a new fixture object for each test, so saved state is shared between the
  // runs of one test but not between tests.
  TempFolder save;
  std::string errors;
};

}  // namespace

TEST_F(HeadlessRun, WritesTheTraceInItsShapesWithFrameAndTime) {
  HeadlessOptions o = Options();
  o.frames = 4;
  ASSERT_EQ(Run(o), kExitOk) << errors;
  const auto trace = ReadTrace(o.trace);
  ASSERT_FALSE(trace.empty());
  for (const auto& r : trace) {
    // Walks the first three keys by position; looking them up by name would pass in any order.
    auto it = r.begin();
    ASSERT_EQ(it.key(), "frame");
    ASSERT_EQ((++it).key(), "t");
    ASSERT_EQ((++it).key(), "kind");
  }
  // Whole records are compared as text, which also pins that time prints as 0.0 and that an
  // ordinary log has no "level" key, while the warning's record ends with one.
  EXPECT_EQ(trace.front().dump(), R"({"frame":0,"t":0.0,"kind":"log","text":"probe start"})");
  EXPECT_EQ(OfKind(trace, "prefs").at(0).dump(), R"({"frame":0,"t":0.0,"kind":"prefs","key":"realLevel","value":1})");
  EXPECT_EQ(OfKind(trace, "analytics").at(0).dump(),
            R"({"frame":0,"t":0.0,"kind":"analytics","event":"start","level":"0"})");
  EXPECT_EQ(OfKind(trace, "haptic").at(0).dump(), R"({"frame":0,"t":0.0,"kind":"haptic","type":"success"})");
  // The last record is still of frame 0 although four frames ran: the probe's Update logs only
  // pointer samples, and this run has no script to make them.
  EXPECT_EQ(trace.back().dump(), R"({"frame":0,"t":0.0,"kind":"log","text":"probe warning","level":"warning"})");

  // The services saved into the save folder, and a second run reads them back.
  EXPECT_NE(ReadFile(save / "analytics.jsonl").find(R"("event":"start")"), std::string::npos);
  // The first prefs record must now hold 2. That needs both the stored 1 to be read back and the
  // trace to be written anew, since an appended trace would still begin with the first run's 1.
  ASSERT_EQ(Run(o), kExitOk) << errors;
  EXPECT_EQ(OfKind(ReadTrace(o.trace), "prefs").at(0)["value"], 2);
}

TEST_F(HeadlessRun, ScriptDrivesThePointerAtTheScriptedFrames) {
  HeadlessOptions o = Options();
  o.input = Fixture("headless/fixtures/basic/scripts/drag.json");
  // Two seconds at 30 frames each is 60 frames, enough to pass the last expected event at frame
  // 39.
  o.seconds = 2.0;
  ASSERT_EQ(Run(o), kExitOk) << errors;
  std::vector<std::pair<int, std::string>> seen;
  for (const auto& r : OfKind(ReadTrace(o.trace), "log")) {
    const std::string text = r["text"];
    // rfind with position 0 matches only at the start of the text. The filter leaves out the
    // probe's own start, random and warning lines.
    if (text.rfind("down", 0) == 0 || text.rfind("move", 0) == 0 || text.rfind("up", 0) == 0 ||
        text.find("NoSuchButton") != std::string::npos)
      seen.emplace_back(r["frame"].get<int>(), text);
  }
  // 30 frames a second: each event lands on the first frame at or after its time.
  const std::vector<std::pair<int, std::string>> want = {
      {15, "down (540.00, 400.00)"}, {18, "move (600.00, 410.00)"},
      {19, "move (650.00, 420.00)"}, {30, "up (650.00, 420.00)"},
      {36, "down (540.00, 300.00)"},  // the tap: the centre of PlayButton
      {37, "up (540.00, 300.00)"},   {39, "tap: no active object named \"NoSuchButton\"; the tap is skipped"},
  };
  // Comparing the whole list catches extra, missing or reordered events as well as ones on the
  // wrong frame.
  EXPECT_EQ(seen, want);
}

TEST_F(HeadlessRun, SameSeedAndScriptGiveTheSameGame) {
  // Plays one game and returns its trace bytes. Only the save folder is replaced; the trace path
  // is still the one Options set in the fixture's folder, so the text is read before the next call
  // writes there.
  auto traceOf = [&](uint64_t seed) {
    // A fresh folder for each run is essential: with a shared one the probe's realLevel would rise
    // from 1 to 2 and the traces would differ even with equal seeds.
    TempFolder fresh;
    HeadlessOptions o = Options();
    o.saveDir = fresh.path();
    o.seed = seed;
    o.input = Fixture("headless/fixtures/basic/scripts/drag.json");
    o.seconds = 1.5;
    EXPECT_EQ(Run(o), kExitOk) << errors;
    return ReadFile(o.trace);
  };
  const std::string a = traceOf(11);
  EXPECT_EQ(a, traceOf(11));
  EXPECT_NE(a, traceOf(12));
}

// A scene that cannot be loaded comes back as a status with the reason in the error stream; no
// exception reaches the caller.
TEST_F(HeadlessRun, SceneThatDoesNotLoadIsBadInput) {
  HeadlessOptions o = Options();
  o.scene = "missing.json";
  o.frames = 1;
  EXPECT_EQ(Run(o), kExitBadInput);
  EXPECT_NE(errors.find("missing.json"), std::string::npos);
}

// ------------------------------------------------------------ the executable

namespace {

using sd::test::CountLines;
using sd::test::ExeResult;
using sd::test::RunHeadlessExe;

// The same folder the fixture uses, but these runs do not ask for probe.json: the probe type is
// registered only in the test process, not in the executable.
const std::string kContent = Fixture("headless/fixtures/basic").string();

}  // namespace

TEST(HeadlessExe, MalformedScriptStopsWithOneMessageAndStatus2) {
  struct Case {
    const char* name;
    const char* script;
    const char* where;   // the JSON path in the message
    const char* reason;  // part of the reason
  };
  // Each path starts right after the script's file name and counts events from 0, so a bad key in
  // the second event is /1/press. A missing time can only point at its event, /0, and a fault of
  // the whole text at /.
  const Case cases[] = {
      {"malformed JSON", R"([{"t": 1.0, "down": [1, 2]})", ": /: ", "malformed JSON"},
      {"not a list", R"({"t": 1.0})", ": /: ", "list of events"},
      {"unknown key", R"([{"t": 0, "down": [1, 2]}, {"t": 1.0, "press": [1, 2]}])", ": /1/press: ", "unknown key"},
      {"wrong type", R"([{"t": 1.0, "down": "middle"}])", ": /0/down: ", "[x, y]"},
      {"short position", R"([{"t": 1.0, "move": [1]}])", ": /0/move: ", "[x, y]"},
      {"tap not a name", R"([{"t": 1.0, "tap": 3}])", ": /0/tap: ", "name"},
      {"no time", R"([{"up": [1, 2]}])", ": /0: ", "no time"},
      {"time a string", R"([{"t": "soon", "up": [1, 2]}])", ": /0/t: ", "time"},
      {"two actions", R"([{"t": 1, "down": [1, 2], "up": [1, 2]}])", ": /0/up: ", "not several"},
      {"time backwards", R"([{"t": 2, "down": [1, 2]}, {"t": 1, "up": [1, 2]}])", ": /1/t: ", "backwards"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    const fs::path script = tmp / "script.json";
    sd::test::WriteFile(script, c.script);
    const ExeResult r =
        RunHeadlessExe({"--headless", "--content", kContent, "--frames", "5", "--seed", "1", "--save-dir",
                        tmp.path().string(), "--trace", (tmp / "t.jsonl").string(), "--input", script.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    // Position 0 anchors the match: the message must begin with the script's path, with nothing
    // printed before it.
    EXPECT_EQ(r.err.rfind(script.string() + c.where, 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST(HeadlessExe, RunsASceneAndTracesItsLog) {
  TempFolder tmp;
  const ExeResult r = RunHeadlessExe({"--headless", "--content", kContent, "--seconds", "1.5", "--seed", "3",
                                      "--save-dir", tmp.path().string(), "--trace", (tmp / "t.jsonl").string(),
                                      "--input", Fixture("headless/fixtures/basic/scripts/drag.json").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto trace = ReadTrace(tmp / "t.jsonl");
  // The pointer events leave no records of their own here, so the skipped tap is the only one. It
  // falls on frame 39, which is 39 / 30 = 1.3 seconds, and it is a warning that does not change
  // the exit status.
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(
      trace[0].dump(),
      R"({"frame":39,"t":1.3,"kind":"log","text":"tap: no active object named \"NoSuchButton\"; the tap is skipped","level":"warning"})");
}

TEST(HeadlessExe, LevelAndSceneOutsideTheContentFolderAreRefused) {
  TempFolder tmp;
  // Covers a relative path that climbs out, an absolute path, a path that stays inside but names
  // no file, and the same climb through --scene. All of them must end with status 2 and a single
  // line.
  const std::vector<std::vector<std::string>> bad = {
      {"--level", "../../services/PreferencesTest.cpp"},
      {"--level", "/etc/passwd"},
      {"--level", "levels/missing.json"},
      {"--scene", "../scene.json"},
  };
  for (const auto& extra : bad) {
    std::vector<std::string> args = {"--headless", "--content", kContent,     "--frames",         "1",
                                     "--seed",     "1",         "--save-dir", tmp.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const ExeResult r = RunHeadlessExe(args);
    EXPECT_EQ(r.status, 2) << extra[0] << " " << extra[1] << ": " << r.err;
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
  }
}

TEST(HeadlessExe, ValidateNamesFileJsonPathAndReason) {
  const std::string good = kContent + "/prefabs/good.json";
  const std::string broken = kContent + "/prefabs/broken.json";
  const std::string nests = kContent + "/prefabs/nests_broken.json";

  ExeResult r = RunHeadlessExe({"validate", "--content", kContent, good, kContent + "/scene.json"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Passed files are listed on standard output in the order given, under the names the caller
  // used; faults go to the error stream.
  EXPECT_EQ(r.out, good + ": ok\n" + kContent + "/scene.json: ok\n");

  r = RunHeadlessExe({"validate", "--content", kContent, broken});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  EXPECT_EQ(r.err.rfind(broken + ": /children/0/components/0/sizeDelta: ", 0), 0u) << r.err;

  // A fault inside a nested template names that file; the good file before it still passes.
  r = RunHeadlessExe({"validate", "--content", kContent, good, nests});
  // One bad file decides the status of the whole call, but the files that pass are still reported.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, good + ": ok\n");
  EXPECT_EQ(r.err.rfind(nests + ": in prefabs/broken.json: /children/0/components/0/sizeDelta: ", 0), 0u) << r.err;

  // Paths that leave the content folder are refused, missing files reported.
  r = RunHeadlessExe({"validate", "--content", kContent, Fixture("services/PreferencesTest.cpp").string(),
                      kContent + "/prefabs/none.json"});
  EXPECT_EQ(r.status, 2);
  // Two lines for two bad paths: validate goes on after the first failure instead of stopping
  // there.
  EXPECT_EQ(CountLines(r.err), 2) << r.err;
  EXPECT_NE(r.err.find("PreferencesTest.cpp: refused"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("none.json: /: missing file"), std::string::npos) << r.err;
}

TEST(HeadlessExe, VersionPrintsTheNameAndVersionAndRunsNothing) {
  TempFolder tmp;
  // The save folder is named so that a game started by mistake would have a place to leave files,
  // which the emptiness check would then find.
  const ExeResult r = RunHeadlessExe({"--version", "--save-dir", tmp.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("stackdash ") + STACKDASH_TEST_VERSION + "\n");
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "nothing is saved";
}

// The command line's run leaves its game to the process's exit rather than
// tearing it down; what the run set still reaches the save folder, even the
// defaults written before a first frame that never comes.
TEST(HeadlessExe, WhatARunSetsIsSavedThoughItsGameIsLeftToTheExit) {
  const std::string content = std::string(STACKDASH_SOURCE_DIR) + "/content";
  for (const char* frames : {"0", "40"}) {
    SCOPED_TRACE(frames);
    TempFolder tmp;
    const ExeResult r = RunHeadlessExe(
        {"--headless", "--content", content, "--frames", frames, "--seed", "1", "--save-dir", tmp.path().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Read only after the process has ended, so this sees what was on disk at exit. A missing or
    // half-written file makes the parse throw and the test fail.
    const nlohmann::json prefs = nlohmann::json::parse(sd::test::ReadFile(tmp / "prefs.json"));
    EXPECT_TRUE(prefs.contains("realLevel")) << prefs.dump();
  }
}
