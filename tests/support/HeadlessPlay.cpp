/*
 * Plays the game as a separate process and turns what it leaves behind into values a test can
 * check. Play builds an option list, RunHeadlessExe makes one quoted shell command of it and
 * waits, and the trace file comes back as JSON records in a Played. The queries on Played scan
 * those records from the front, so they answer in trace order. ExpectWon and ExpectFellAndRebuilt
 * chain the queries, handing the time of one event on as the start of the search for the next.
 */
#include "support/HeadlessPlay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "support/TestWorld.h"

namespace sd::test {
namespace fs = std::filesystem;
using nlohmann::json;

fs::path ShippedContent() { return fs::path(STACKDASH_SOURCE_DIR) / "content"; }

// Inside single quotes the shell treats only the closing quote as special, so a quote in the word
// ends the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty word
// becomes '' and still counts as an argument.
std::string ShellQuote(std::string_view word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ExeResult RunHeadlessExe(const std::vector<std::string>& args, const ExeOptions& options) {
  TempFolder tmp;
  std::string cmd;
  if (options.timeoutSeconds > 0) cmd += "timeout " + std::to_string(options.timeoutSeconds) + " ";
  cmd += ShellQuote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  cmd += " >" + ShellQuote((tmp / "out").string()) + " 2>" + ShellQuote((tmp / "err").string());
  const int raw = std::system(cmd.c_str());
  ExeResult r;
  // std::system returns a wait status, not an exit code, so it has to be unpacked. A run stopped
  // by the timeout command shows that command's own status, 124.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Both files must be read before the return, when tmp removes its folder.
  r.out = ReadFile(tmp / "out");
  r.err = ReadFile(tmp / "err");
  return r;
}

ExeResult Validate(const fs::path& content, const std::vector<std::string>& files, const ExeOptions& options) {
  std::vector<std::string> args = {"--content", content.string(), "validate"};
  args.insert(args.end(), files.begin(), files.end());
  return RunHeadlessExe(args, options);
}

std::vector<std::string> JsonFilesIn(const fs::path& content, const std::string& dir) {
  std::vector<std::string> out;
  // Subfolders are not entered, and a missing folder throws. The iterator promises no order, hence
  // the sort.
  for (const auto& e : fs::directory_iterator(content / dir))
    if (e.path().extension() == ".json") out.push_back(dir + "/" + e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

json LogText(const std::string& text) { return {{"kind", "log"}, {"text", text}}; }
json SoundNamed(const std::string& name) { return {{"kind", "sound"}, {"name", name}}; }
json Ending(bool fail) { return {{"kind", "runner"}, {"op", "Finished"}, {"fail", fail}}; }

// Fields that match does not name are ignored, so an empty match fits every record. The contains
// check comes first because operator[] on a const json must not be given a missing key.
bool Played::Matches(const json& record, const json& match) {
  for (auto it = match.begin(); it != match.end(); ++it)
    if (!record.contains(it.key()) || record[it.key()] != *it) return false;
  return true;
}

// The 1e-9 keeps a record at exactly `from` in the search despite rounding. The pointer leads into
// trace and is good only while that vector stays unchanged.
const json* Played::First(const json& match, double from) const {
  for (const json& r : trace)
    if (r["t"].get<double>() >= from - 1e-9 && Matches(r, match)) return &r;
  return nullptr;
}

double Played::TimeOf(const json& match, double from) const {
  const json* r = First(match, from);
  return r ? (*r)["t"].get<double>() : -1;
}

std::vector<double> Played::Times(const json& match) const {
  std::vector<double> out;
  for (const json& r : trace)
    if (Matches(r, match)) out.push_back(r["t"].get<double>());
  return out;
}

int Played::Count(const json& match) const {
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const json& r) { return Matches(r, match); }));
}

std::vector<const json*> Played::All(const std::string& kind, const std::string& key, const std::string& value,
                                     bool prefix) const {
  std::vector<const json*> out;
  for (const json& r : trace) {
    // get<std::string> would throw on a value of another type, so such records are passed over
    // first.
    if (r["kind"] != kind || !r.contains(key) || !r[key].is_string()) continue;
    const std::string v = r[key].get<std::string>();
    if (prefix ? v.rfind(value, 0) == 0 : v == value) out.push_back(&r);
  }
  return out;
}

double Played::TimeOfLog(const std::string& text, bool prefix) const {
  const auto all = All("log", "text", text, prefix);
  return all.empty() ? -1 : (*all.front())["t"].get<double>();
}

double Played::TimeOf(const std::string& kind, const std::string& key, const std::string& value) const {
  const auto all = All(kind, key, value);
  return all.empty() ? -1 : (*all.front())["t"].get<double>();
}

std::vector<std::string> Played::Results() const {
  std::vector<std::string> out;
  for (const json& r : trace)
    if (r["kind"] == "level" && r["event"] == "end") out.push_back(r["result"].get<std::string>());
  return out;
}

// Having a "level" field at all is what counts here; its value is not looked at.
std::vector<std::string> Played::Warnings() const {
  std::vector<std::string> out;
  for (const json& r : trace)
    if (r["kind"] == "log" && r.contains("level")) out.push_back(r["text"].get<std::string>());
  return out;
}

std::vector<bool> Played::Endings() const {
  std::vector<bool> out;
  for (const json& r : trace)
    if (r["kind"] == "runner" && r["op"] == "Finished") out.push_back(r["fail"].get<bool>());
  return out;
}

bool Played::Warned() const { return !Warnings().empty(); }

// A save folder named by the caller outlives the run, so a second Play can continue from it;
// ownSave goes at the return.
Played Play(const PlaySetup& setup) {
  TempFolder ownSave, work;
  const fs::path save = setup.saveDir.empty() ? ownSave.path() : setup.saveDir;
  // This replaces the whole prefs.json, so other values in a reused save folder are lost. Without
  // startLevel the file stays as it was.
  if (setup.startLevel)
    WriteFile(save / "prefs.json", json{{"currentLevel", *setup.startLevel}, {"realLevel", *setup.startLevel}}.dump());
  const fs::path script = setup.scriptFile.empty() ? Fixture("levels/" + setup.script) : setup.scriptFile;
  // std::to_string writes a double with six decimals, so 27 seconds is passed as 27.000000.
  std::vector<std::string> args = {"--headless",
                                   "--content",
                                   setup.content.string(),
                                   "--save-dir",
                                   save.string(),
                                   "--seed",
                                   std::to_string(setup.seed),
                                   "--seconds",
                                   std::to_string(setup.seconds),
                                   "--input",
                                   script.string(),
                                   "--trace",
                                   (work / "trace.jsonl").string()};
  args.insert(args.end(), setup.extra.begin(), setup.extra.end());
  const ExeResult r = RunHeadlessExe(args);
  Played run;
  run.status = r.status;
  run.err = r.err;
  // The trace and the preferences are read while work and ownSave still exist.
  run.trace = ParseJsonLines(ReadFile(work / "trace.jsonl"));
  const std::string prefs = ReadFile(save / "prefs.json");
  if (!prefs.empty()) run.prefs = json::parse(prefs);
  return run;
}

// A missing event has time -1, which fails the comparison with the step before it. The searches
// include their start time, so the strict comparisons are what demand a later record. A failed
// ASSERT leaves only this function, not the calling test.
void ExpectWon(const Played& run) {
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

void ExpectFellAndRebuilt(const Played& run) {
  const double fell = run.TimeOf({{"kind", "log"}, {"text", "CarPlayer - FallOffEdgeDeath"}});
  ASSERT_GT(fell, 1.5);
  const double ended = run.TimeOf({{"kind", "level"}, {"event", "end"}, {"result", "failed"}}, fell);
  ASSERT_GT(ended, fell);
  // Asking for template 0 makes a setup of another level after the failure not count.
  EXPECT_GT(run.TimeOf({{"kind", "level"}, {"event", "setup"}, {"template", 0}}, ended), ended);
  EXPECT_EQ(run.Count({{"kind", "level"}, {"event", "end"}, {"result", "completed"}}), 0);
}

}  // namespace sd::test
