// The headless game from a fresh save folder, driven by an input script:
// play is tapped, the runner finishes a short level by itself, the level is
// counted and saved, and the next start screen opens after "NEXT".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using sd::test::ParseJsonLines;

TEST(LoopScenarioHeadless, ScriptedRunFromAFreshSaveFolderCountsTheFinishedLevel) {
  sd::test::TempFolder content, save, work;
  fs::copy(sd::test::ShippedContent(), content.path(), fs::copy_options::recursive);
  for (const auto& e : fs::directory_iterator(sd::test::Fixture("scenario/fixtures/loop_finish/levels")))
    fs::copy_file(e.path(), content / ("levels/" + e.path().filename().string()), fs::copy_options::overwrite_existing);
  sd::test::WriteFile(work / "script.json", R"([{"t": 1.0, "tap": "PlayButton"}, {"t": 12.0, "tap": "NextButton"}])");

  const sd::test::Played run = sd::test::Play({.seconds = 14,
                                               .seed = 5,
                                               .content = content.path(),
                                               .scriptFile = work / "script.json",
                                               .saveDir = save.path()});
  ASSERT_TRUE(run.status == 0) << run.err;

  const json* start = run.First({{"kind", "analytics"}, {"event", "start"}});
  ASSERT_TRUE(start);
  EXPECT_EQ((*start)["level"], "0");
  const json* finished = run.First({{"kind", "log"}, {"text", "Keyarea finished"}});
  ASSERT_TRUE(finished) << "the runner reaches the finish";
  const json* end = run.First({{"kind", "level"}, {"event", "end"}});
  ASSERT_TRUE(end);
  EXPECT_EQ((*end)["result"], "completed");
  const json* complete = run.First({{"kind", "analytics"}, {"event", "complete"}});
  ASSERT_TRUE(complete);
  EXPECT_EQ((*complete)["level"], "1");
  EXPECT_EQ((*complete)["status"], "completed");
  EXPECT_TRUE(run.First({{"kind", "prefs"}, {"key", "realLevel"}, {"value", 1}}));
  EXPECT_TRUE(run.First({{"kind", "screen"}, {"op", "OpenComplete"}}));

  // After NEXT: the next template behind the cover, then the start screen.
  EXPECT_TRUE(run.First({{"kind", "level"}, {"event", "setup"}, {"template", 1}}, 12.0));
  EXPECT_TRUE(run.First({{"kind", "screen"}, {"op", "OpenWin"}}, 12.0));

  // What the save folder keeps.
  const json& prefs = run.prefs;
  EXPECT_EQ(prefs["realLevel"], 1);
  EXPECT_EQ(prefs["currentLevel"], 1);
  EXPECT_EQ(prefs.size(), 10u);
  const std::vector<json> events = ParseJsonLines(sd::test::ReadFile(save / "analytics.jsonl"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "start");
  EXPECT_EQ(events[1]["event"], "complete");
  EXPECT_EQ(events[1]["level"], "1");
}

}  // namespace
