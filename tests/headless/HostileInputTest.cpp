// Hostile input to the executable: every loader turns every failure into one
// message (file, JSON path or line and column, reason) and exit status 2,
// and `validate` refuses exactly what the game refuses, with the same words.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/InputScript.h"
#include "platform/reflect/LoadContext.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

using sd::test::ReadFile;
using sd::test::TempFolder;
using sd::test::WriteFile;
namespace fs = std::filesystem;

namespace {

using sd::test::CountLines;
using sd::test::ExeResult;

// The time limit matters for input meant to hang or swell a loader, such as a pipe nobody writes
// to or templates that multiply.
ExeResult RunExe(const std::vector<std::string>& args) {
  return sd::test::RunHeadlessExe(args, {.timeoutSeconds = 60});
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A content folder with an engine-only scene, a material file and `files`.
struct Content {
  TempFolder dir;
  // The given files are written after the two defaults, so a case can replace either one by name,
  // as the malformed materials.json does.
  explicit Content(const std::vector<std::pair<std::string, std::string>>& files) {
    WriteFile(dir / "scene.json", R"({"settings": {}, "objects": [{"name": "A"}]})");
    WriteFile(dir / "materials.json", R"({"Plain": {"shader": "Standard", "color": [1, 1, 1, 1]}})");
    for (const auto& [name, text] : files) {
      // Creates the folders a name needs. The name "t.json/x" uses this to turn t.json itself into
      // a folder.
      fs::create_directories((dir / name).parent_path());
      WriteFile(dir / name, text);
    }
  }
  std::string root() const { return dir.path().string(); }
  // The file is given relative to the content folder, and the messages name it the same way.
  ExeResult Validate(const std::string& rel) const { return RunExe({"validate", "--content", root(), rel}); }
  // Plays three frames with a fixed seed. Without --scene or --level among the extra arguments, no
  // scene is named on the command line.
  ExeResult Play(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {
        "--headless", "--content", root(), "--frames", "3", "--seed", "1", "--save-dir", (dir / "save").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunExe(args);
  }
};

// Eight files, each holding ten copies of the next: a hundred million objects.
std::vector<std::pair<std::string, std::string>> FanOut() {
  // f0.json lists f1.json ten times, and so on up to f7.json, which lists the leaf f8.json: 10^8
  // leaves from nine small files.
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 8; ++i) {
    std::string kids;
    for (int k = 0; k < 10; ++k)
      kids += std::string(k ? ", " : "") + R"({"template": "f)" + std::to_string(i + 1) + R"(.json"})";
    files.push_back({"f" + std::to_string(i) + ".json", R"({"name": "F", "children": [)" + kids + "]}"});
  }
  // The leaf ends the chain, so no file includes itself: it is the number of objects that must be
  // refused, not a cycle.
  files.push_back({"f8.json", R"({"name": "Leaf"})"});
  return files;
}

// Wraps inner in depth objects: Nested(2) is {"children": [{"children": [{}]}]}. Each step costs
// two JSON levels, an object and a list, so 70 steps pass the limit of 128 JSON levels while 40
// steps, about 80 levels, do not. Two files of 40 joined by a template are each fine as JSON but
// put over 80 objects inside each other, past the limit of 64.
std::string Nested(int depth, const std::string& inner = "{}") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"children": [)";
  s += inner;
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

}  // namespace

// Each bad template, as validate sees it and as the game sees it when it is
// played on its own (--level): the same status, the same message after the
// file name.
TEST(HostileInput, ValidateAndTheGameRefuseTheSameTemplatesAlike) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    const char* where;   // the message after "FILE: "
    const char* reason;  // part of the reason
    const char* file = "t.json";
  };
  // The three number cases fail at different stages. 1e999 is too large even for a double, so the
  // JSON parser stops; 1e300 is a valid double but above a float's maximum of about 3.4e38; 5e12
  // fits a float and is refused by a range check.
  const std::vector<Case> cases = {
      {"number too large for JSON",
       {{"t.json", R"({"children": [{"position": [1e999, 0, 0]}]})"}},
       "/children/0/position/0: malformed JSON: at line 1, column ",
       "number overflow"},
      {"number too large for a float", {{"t.json", R"({"position": [1e300, 0, 0]})"}}, "/position/0: ", "out of range"},
      {"absurd number", {{"t.json", R"({"scale": 5e12})"}}, "/scale: ", "out of range"},
      {"includes the scene",
       {{"t.json", R"({"children": [{"template": "scene.json"}]})"}},
       "/children/0/template: ",
       "is a scene, not a template"},
      {"nested too deep", {{"t.json", Nested(30000)}}, "/children/0/", "nested deeper than"},
      {"JSON inside itself", {{"t.json", Nested(70)}}, "/children/0/", "nested deeper than 128 levels"},
      {"objects inside each other over includes",
       {{"t.json", Nested(40, R"({"template": "d.json"})")}, {"d.json", Nested(40)}},
       "/children/0/",
       "objects are nested deeper than 64 levels with \"d.json\" included here"},
      {"fans out", FanOut(), "in f", "more than 100000 objects", "f0.json"},
      {"fault in an included file",
       {{"t.json", R"({"children": [{"template": "p/mid.json"}]})"},
        {"p/mid.json", R"({"children": [{}, {"template": "p/bad.json"}]})"},
        {"p/bad.json", R"({"layer": 99})"}},
       "in p/bad.json: /layer: a layer is 0 to 31 (from p/mid.json at /children/1/template, t.json at "
       "/children/0/template)",
       ""},
      {"malformed material file",
       {{"t.json", R"({"components": [{"type": "MeshRenderer", "material": "Plain"}]})"}, {"materials.json", "{,}"}},
       "in materials.json: /: malformed JSON: ",
       "(from t.json at /components/0/material)"},
      {"a folder as the file", {{"t.json/x", "{}"}}, "/: ", "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Content content(c.files);
    const std::string file = c.file;
    const ExeResult v = content.Validate(file);
    EXPECT_EQ(v.status, 2) << v.out << v.err;
    EXPECT_EQ(CountLines(v.err), 1) << v.err;
    // The message must open with the file that was asked for, even when the fault lies in an
    // included one, which then follows as "in FILE".
    const std::string prefix = file + ": " + c.where;
    EXPECT_EQ(v.err.rfind(prefix, 0), 0u) << v.err;
    EXPECT_NE(v.err.find(c.reason), std::string::npos) << v.err;

    const ExeResult p = content.Play({"--level", file});
    EXPECT_EQ(p.status, 2) << p.err;
    EXPECT_EQ(CountLines(p.err), 1) << p.err;
    // Comparing the full text extends the checks above to the game: the path and reason verified
    // for validate hold here too.
    EXPECT_EQ(p.err, v.err) << "the same message from the game and from validate";
  }
}

// validate takes scenes and templates; a level played on its own is a template.
TEST(HostileInput, TheSceneIsNoLevel) {
  const Content content(Files{});
  // Uses the folder's own valid scene, so the only thing wrong is asking for it as a level.
  const ExeResult r = content.Play({"--level", "scene.json"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "scene.json: /: \"scene.json\" is a scene, not a template\n");
}

// A broken level the scene names stops a run that may play it, and validate,
// with the same message; a level played on its own stands in for the scene's
// levels, which it never reads.
TEST(HostileInput, ABrokenLevelOfTheSceneStopsOnlyRunsThatMayPlayIt) {
  // Layer 40 is outside 0 to 31. The bad level is the second in the list, hence index 1 in the
  // expected path.
  const Content content(
      Files{{"play.json", R"({"objects": [{"name": "LevelManager", "components": [{"type": "LevelManager",
                 "levelProps": [{"template": "good.json"}, {"template": "bad.json"}]}]}]})"},
            {"good.json", R"({"name": "Good"})"},
            {"bad.json", R"({"name": "Bad", "layer": 40})"}});
  const std::string message =
      "play.json: in bad.json: /layer: a layer is 0 to 31 (from play.json at "
      "/objects/0/components/0/levelProps/1/template)\n";
  const ExeResult v = content.Validate("play.json");
  EXPECT_EQ(v.status, 2);
  EXPECT_EQ(v.err, message);
  // The run lasts three frames and the good level comes first, so the refusal must come from
  // checking the scene's levels at the start, not from reaching the bad one.
  const ExeResult p = content.Play({"--scene", "play.json"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, message);
  const ExeResult alone = content.Play({"--scene", "play.json", "--level", "good.json"});
  EXPECT_EQ(alone.status, 0) << alone.err;
}

TEST(HostileInput, AFifoInTheContentFolderIsRefusedWithoutWaiting) {
  const Content content(Files{{"t.json", R"({"children": [{"template": "pipe.json"}]})"}});
  // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
  // here does, so the loader must look at the file's kind first.
  ASSERT_EQ(::mkfifo((content.dir / "pipe.json").c_str(), 0600), 0);
  ExeResult r = content.Validate("t.json");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "t.json: in pipe.json: /: not a regular file (from t.json at /children/0/template)\n");
  // The pipe is now named directly, so the check has to cover the requested file as well as
  // included ones.
  r = content.Validate("pipe.json");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

TEST(HostileInput, SceneSettingsAreCheckedByValidateAsByTheGame) {
  const Content content(Files{{"s.json", R"({"settings": {"sky": "NoSuchSky"}, "objects": []})"},
                              {"step.json", R"({"settings": {"fixedTimestep": 1e-30}, "objects": []})"}});
  // One setting names a sky that does not exist. The other is a positive number a float can hold,
  // but so small that one frame of 1/30 second would take some 3e28 steps.
  for (const char* scene : {"s.json", "step.json"}) {
    SCOPED_TRACE(scene);
    const ExeResult v = content.Validate(scene);
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.err.rfind(std::string(scene) + ": /settings/", 0), 0u) << v.err;
    const ExeResult p = content.Play({"--scene", scene});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, v.err);
  }
}

TEST(HostileInput, InputScriptsRefuseWhatTheyCannotHoldAndReadBackWhatTheyWrite) {
  struct Case {
    const char* script;
    const char* where;
    const char* reason;
  };
  // 1e40 and 1e300 are valid doubles too large for a float position, and 1e300 is refused as a
  // time as well. 1e999 already fails in the JSON parser, yet the message must still point at its
  // event. A repeated key is something a plain JSON parse accepts in silence.
  const Case cases[] = {
      {R"([{"t": 1, "down": [1e300, 5]}])", "/0/down", "[x, y]"},
      {R"([{"t": 1, "down": [1e40, 5]}])", "/0/down", "[x, y]"},
      {R"([{"t": 1e300, "down": [1, 5]}])", "/0/t", "time"},
      {R"([{"t": 1, "move": [1, 2]}, {"t": 2, "up": [1e999, 5]}])", "/1/up", "number overflow"},
      {R"([{"t": 1, "tap": "A", "t": 2}])", "/0/t", "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Parse reports a fault by throwing LoadError, so the line after it is reached only when a bad
    // script was accepted.
    try {
      sd::InputScript::Parse(c.script, "s.json");
      ADD_FAILURE() << "accepted";
    } catch (const sd::LoadError& e) {
      EXPECT_EQ(e.jsonPath(), c.where) << e.what();
      EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.what();
    }
  }
  // A recording of whatever the window reported reads back, event for event.
  sd::InputScript rec;
  // JSON has no way to write infinity, so an event holding it could not be read back.
  const float inf = std::numeric_limits<float>::infinity();
  rec.Add({0.5, sd::ScriptEvent::Kind::Down, {10, 20}, {}});
  rec.Add({0.4, sd::ScriptEvent::Kind::Move, {3e38f, -3e38f}, {}});  // time backwards, far off
  rec.Add({0.6, sd::ScriptEvent::Kind::Move, {inf, 0}, {}});         // dropped
  rec.Add({1e300, sd::ScriptEvent::Kind::Up, {1, 2}, {}});
  rec.Add({2, sd::ScriptEvent::Kind::Tap, {}, ""});  // dropped
  // Goes through the text form and the same strict parser that refused the cases above, so
  // whatever Add keeps must already be within the parser's limits.
  const sd::InputScript back = sd::InputScript::Parse(rec.ToJsonText(), "rec.json");
  // Five events were added and two of them dropped, which leaves the down, the far move and the
  // late up.
  ASSERT_EQ(back.events().size(), 3u);
  // The move came in at 0.4, after an event at 0.5. It is raised to 0.5 because the parser refuses
  // times that run backwards.
  EXPECT_EQ(back.events()[1].t, 0.5);
  // 3e38 still fits a float but is pulled in to 1e9; the time of 1e300 below is limited to the
  // same number.
  EXPECT_EQ(back.events()[1].position.x, 1e9f);
  EXPECT_EQ(back.events()[2].t, 1e9);
}

TEST(HostileInput, CommandLineValuesAreBoundedAndFailuresReported) {
  const Content content(Files{{"level.json", "{}"}});
  // An existing folder is needed here: without it, --level levels would be reported as missing and
  // not as a folder.
  fs::create_directories(content.dir / "levels");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 marks bad input and 1 a run that failed while writing its output. Zero frames is
  // within bounds but zero seconds is not. On Linux, /dev/full accepts being opened and fails
  // writes as a full disk would.
  const Case cases[] = {
      {{"--seconds", "1e12"}, 2, "--seconds is more than 0 and at most 1000000 game seconds"},
      {{"--seconds", "0"}, 2, "--seconds is more than 0"},
      {{"--frames", "-3"}, 2, "--frames is 0 to"},
      {{"--save-dir", ""}, 2, "--save-dir names no folder"},
      {{"--level", "levels"}, 2, "levels: /: a folder, not a file"},
      {{"--trace", "/dev/full"}, 1, "writing the trace failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // The trace case needs records to write: the shipped game logs from frame 0.
    const std::string root = c.args[0] == "--trace" ? sd::test::ShippedContent().string() : content.root();
    std::vector<std::string> args = {"--headless", "--content", root, "--seed", "1"};
    // This line and the next add a default only where the case does not set that option itself, so
    // the value under test is not given twice. Cases with their own --seconds or --frames get no
    // default length, the others two frames.
    if (c.args[0] != "--save-dir") args.insert(args.end(), {"--save-dir", (content.dir / "save").string()});
    if (c.args[0] != "--seconds" && c.args[0] != "--frames") args.insert(args.end(), {"--frames", "2"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ExeResult r = RunExe(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Keeps the report short: a failure must not bury its reason under a long help text or dump.
    EXPECT_LT(r.err.size(), 200u) << r.err;
  }
}
