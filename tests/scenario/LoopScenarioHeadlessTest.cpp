// The headless game from a fresh save folder, driven by an input script:
// play is tapped, the runner finishes a short level by itself, the level is
// counted and saved, and the next start screen opens after "NEXT".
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

std::vector<json> Lines(const std::string& text) {
  std::vector<json> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(json::parse(line));
  return out;
}

const json* First(const std::vector<json>& trace, const json& match, double from = 0) {
  for (const json& r : trace) {
    if (r["t"].get<double>() < from - 1e-9) continue;
    bool all = true;
    for (auto it = match.begin(); it != match.end(); ++it) all = all && r.contains(it.key()) && r[it.key()] == *it;
    if (all) return &r;
  }
  return nullptr;
}

TEST(LoopScenarioHeadless, ScriptedRunFromAFreshSaveFolderCountsTheFinishedLevel) {
  sd::test::TempFolder content, save, work;
  fs::copy(fs::path(STACKDASH_SOURCE_DIR) / "content", content.path(), fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(sd::test::Fixture("scenario/fixtures/loop_finish/levels")))
    fs::copy_file(e.path(), content / ("levels/" + e.path().filename().string()), fs::copy_options::overwrite_existing);
  sd::test::WriteFile(work / "script.json",
                      R"([{"t": 1.0, "tap": "PlayButton"}, {"t": 12.0, "tap": "NextButton"}])");

  std::string cmd = Quote(STACKDASH_HEADLESS_EXE);
  for (const std::string& a : {std::string("--headless"), std::string("--content"), content.path().string(),
                               std::string("--save-dir"), save.path().string(), std::string("--seed"), std::string("5"),
                               std::string("--seconds"), std::string("14"), std::string("--input"),
                               (work / "script.json").string(), std::string("--trace"), (work / "trace.jsonl").string()})
    cmd += " " + Quote(a);
  cmd += " >" + Quote((work / "out").string()) + " 2>" + Quote((work / "err").string());
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << sd::test::ReadFile(work / "err");

  const std::vector<json> trace = Lines(sd::test::ReadFile(work / "trace.jsonl"));
  const json* start = First(trace, {{"kind", "analytics"}, {"event", "start"}});
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["level"], "0");
  const json* finished = First(trace, {{"kind", "log"}, {"text", "Keyarea finished"}});
  ASSERT_TRUE(finished) << "the runner reaches the finish";
  const json* end = First(trace, {{"kind", "level"}, {"event", "end"}});
  ASSERT_TRUE(end);
  EXPECT_EQ((*end)["result"], "completed");
  const json* complete = First(trace, {{"kind", "analytics"}, {"event", "complete"}});
  ASSERT_TRUE(complete);
  EXPECT_EQ((*complete)["level"], "1");
  EXPECT_EQ((*complete)["status"], "completed");
  EXPECT_TRUE(First(trace, {{"kind", "prefs"}, {"key", "realLevel"}, {"value", 1}}));
  EXPECT_TRUE(First(trace, {{"kind", "screen"}, {"op", "OpenComplete"}}));

  // After NEXT: the next template behind the cover, then the start screen.
  EXPECT_TRUE(First(trace, {{"kind", "level"}, {"event", "setup"}, {"template", 1}}, 12.0));
  EXPECT_TRUE(First(trace, {{"kind", "screen"}, {"op", "OpenWin"}}, 12.0));

  // What the save folder keeps.
  const json prefs = json::parse(sd::test::ReadFile(save / "prefs.json"));
  EXPECT_EQ(prefs["realLevel"], 1);
  EXPECT_EQ(prefs["currentLevel"], 1);
  EXPECT_EQ(prefs.size(), 10u);
  const std::vector<json> events = Lines(sd::test::ReadFile(save / "analytics.jsonl"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "start");
  EXPECT_EQ(events[1]["event"], "complete");
  EXPECT_EQ(events[1]["level"], "1");
}

}  // namespace
