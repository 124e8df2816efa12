// Level endings through the real scene: a completed level, a failure and its
// restart, a skip, the wrap from the third template to the first, and what
// happens when a second ending is reported in the same level.
#include <gtest/gtest.h>

#include "core/GameController.h"
#include "core/Globals.h"
#include "core/NewPickerController.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/HandController.h"
#include "ui/MessageController.h"

using loop_test::kFrame;
using loop_test::LoopGame;
using loop_test::Str;

namespace {

// Plays the real scene frame by frame, reports an ending through the key area, the level manager
// or a tapped button, and then measures when its effects appear in the trace. The usual path is to
// build a LoopGame, call PlayFirstLevel, note the time, report the ending, run on for some seconds
// and compare trace times, saved preferences and screen objects. The noted time matters because
// the trace also holds the records of the launch. This tolerance is far below one frame of 1/30 s,
// so an effect that comes a single frame early or late fails.
constexpr double kEps = 1e-6;

// Tries the path under each root and takes the first hit. A missing path yields a marker text, so
// a comparison fails with the path in its message.
std::string TextOf(LoopGame& g, const char* path) {
  for (const auto& root : g.w().scene().roots())
    if (sd::GameObject* o = root->Find(path)) return o->GetComponent<sd::Text>()->text;
  return "<missing " + std::string(path) + ">";
}

// Looks from the launch onwards and gives the first match, or null when there is none, so a later
// record of the same event is not seen.
const sd::TraceRecord* Analytics(LoopGame& g, std::string_view event) {
  return g.w().trace.First("analytics", "event", event);
}

}  // namespace

TEST(LoopScenarioEnd, CompletedLevelShowsCompleteScreenThenNextLevelBehindTheCover) {
  LoopGame g;
  g.PlayFirstLevel();
  const double t0 = g.w().time();
  g.keyArea().Finished(false, false);  // as the runner reports a finish
  g.w().Seconds(2.0);

  const double end = g.TimeOf("level", "event", "end", t0);
  ASSERT_GT(end, 0);
  // Two frames are about 0.067 s. The delays below count from this end record, so the last one,
  // 1.4 s, falls about 1.47 s after the report and inside the 2 s played.
  EXPECT_NEAR(end - t0, 2 * kFrame, kEps) << "the final routine waits two frames";
  EXPECT_EQ(Str(*g.w().trace.First("level", "event", "end"), "result"), "completed");
  EXPECT_NEAR(g.TimeOf("sound", "name", "Confetti") - end, 0.4, kEps);
  EXPECT_NEAR(g.TimeOf("haptic", "type", "success") - end, 0.5, kEps);
  EXPECT_NEAR(g.TimeOf("screen", "op", "OpenComplete") - end, 1.0, kEps);
  EXPECT_NEAR(g.TimeOf("screen", "op", "ShowCompleteSeq") - end, 1.4, kEps);
  for (const char* line : {"Starting level here", "Keyarea finished", "LevelComplete ", "FinishRoutine fail False"})
    EXPECT_TRUE(g.w().Logged(line)) << line;

  const auto* complete = Analytics(g, "complete");
  ASSERT_TRUE(complete);
  // The complete event carries the number after counting up, while the start event of the same
  // level carried 0.
  EXPECT_EQ(Str(*complete, "level"), "1");
  EXPECT_EQ(Str(*complete, "status"), "completed");
  EXPECT_EQ(Str(*Analytics(g, "start"), "level"), "0");

  // Saved before anything is shown, in this order.
  std::vector<std::string> keys;
  for (const auto* r : g.w().trace.Of("prefs"))
    if (r->t >= t0) keys.push_back(Str(*r, "key"));
  EXPECT_EQ(keys, (std::vector<std::string>{"realLevel", "currentLevel", "interLevel"}));
  // This is a plain text match, so it depends on the file having one space after the colon.
  EXPECT_NE(g.SavedFile().find("\"realLevel\": 1"), std::string::npos) << g.SavedFile();
  EXPECT_EQ(g.manager().gamesInSession, 1);
  EXPECT_FALSE(g.manager().allowShot);

  EXPECT_EQ(TextOf(g, "Screens/CompleteScreen/LevelTitle"), "LEVEL 1");
  EXPECT_EQ(TextOf(g, "Screens/CompleteScreen/NextButton/Label"), "NEXT");
  EXPECT_TRUE(g.w().scene().Find("NextButton")->GetComponent<sd::Button>()->interactable);

  const double tapAt = g.w().time();
  g.Tap("NextButton");
  g.w().Seconds(1.0);
  const double cover = g.TimeOf("screen", "op", "OpenChanger", tapAt);
  const double uncover = g.TimeOf("screen", "op", "CloseChanger", tapAt);
  // Tap presses in the frame at tapAt and releases one frame later. The cover opens a frame after
  // that, hence two frames in all.
  EXPECT_NEAR(cover - tapAt, 2 * kFrame, kEps) << "one frame after the release";
  EXPECT_EQ(g.Setups(), (std::vector<int64_t>{0, 1}));
  // The loop keeps the time of the last setup, which is the rebuild and not the one at launch.
  double rebuilt = -1;
  for (const auto* r : g.w().trace.Of("level", "event", "setup")) rebuilt = r->t;
  EXPECT_NEAR(rebuilt - cover, 0.2 + kFrame, kEps);
  // The rebuild comes about 0.233 s after the cover opens and the uncovering 0.3 s after it, so
  // the old level is replaced while hidden.
  EXPECT_NEAR(uncover - cover, 0.3, kEps);
  EXPECT_NEAR(g.TimeOf("screen", "op", "OpenWin", tapAt) - uncover, 0.2 + kFrame, kEps);
  EXPECT_FALSE(g.w().scene().Find("NextButton")) << "the complete screen is closed";
  EXPECT_TRUE(g.w().scene().Find("PlayButton"));
}

TEST(LoopScenarioEnd, FailureRestartsTheSameLevelWithoutProgress) {
  struct Case {
    bool winch;
    // Seconds from the reported failure to the opening of the cover; the winch case waits 7.7 s
    // instead of 1.
    double toCover;
  };
  for (const Case c : {Case{false, 1.0}, Case{true, 7.7}}) {
    SCOPED_TRACE(c.winch);
    LoopGame g;
    g.PlayFirstLevel();
    // The launch has already written its defaults, so the test compares counts instead of
    // expecting no records.
    const int prefsBefore = g.Count("prefs");
    const double t0 = g.w().time();
    g.keyArea().Finished(true, c.winch);
    // The last effect checked comes 2.5 s and two frames after the cover, about 2.57 s, so 3 s
    // beyond toCover is enough.
    g.w().Seconds(c.toCover + 3.0);

    EXPECT_EQ(Str(*g.w().trace.First("level", "event", "end"), "result"), "failed");
    // The search starts at launch, so this fails both when the sound is absent (-1) and when it
    // was already played before the failure.
    EXPECT_GE(g.TimeOf("sound", "name", "Restart"), t0);
    const double cover = g.TimeOf("screen", "op", "OpenChanger", t0);
    EXPECT_NEAR(cover - t0, c.toCover, kEps);
    // Must stop the test on a mismatch, since the lines below index the second setup.
    ASSERT_EQ(g.Setups().size(), 2u);
    EXPECT_EQ(g.Setups()[1], 0) << "the same template";
    EXPECT_NEAR(g.w().trace.Of("level", "event", "setup")[1]->t - cover, 0.5 + kFrame, kEps);
    EXPECT_NEAR(g.TimeOf("screen", "op", "CloseChanger", t0) - cover, 2.5, kEps);
    EXPECT_NEAR(g.TimeOf("screen", "op", "OpenWin", t0) - cover, 2.5 + 2 * kFrame, kEps);

    EXPECT_TRUE(g.w().Logged("Keyarea finished"));
    EXPECT_TRUE(g.w().Logged("LevelManager - ShowFail"));
    EXPECT_FALSE(g.w().Logged("LevelComplete "));
    EXPECT_NEAR(g.levelManager().newPicker->transform().localPosition().y, 1500, 1e-3) << "the gauge slides away";
    EXPECT_EQ(g.Count("prefs"), prefsBefore) << "a failure saves nothing";
    EXPECT_FALSE(Analytics(g, "complete"));
    EXPECT_EQ(g.manager().realLevel, 0);
    EXPECT_EQ(g.manager().gamesInSession, 0) << "a restart is not a finished game";
    EXPECT_FALSE(g.w().trace.First("screen", "op", "OpenComplete"));
    auto* mess = g.w().scene().Find("Messages")->GetComponent<game::MessageController>();
    EXPECT_EQ(mess->recoveryText->text, "TRY AGAIN");
  }
}

TEST(LoopScenarioEnd, LevelEndReportedAsFailedShowsRetryAfterOneAndAHalfSeconds) {
  LoopGame g;
  g.PlayFirstLevel();
  // A score other than 0 is needed for the reset checked below to show.
  g.manager().score = 40;
  const double t0 = g.w().time();
  // This failure route differs from Finished(true, ...): it logs "LevelComplete ", records a fail
  // event and opens the complete screen with RETRY, where the key area's route goes straight to
  // the cover.
  g.levelManager().LevelComplete(true, false);
  g.w().Seconds(2.0);
  EXPECT_NEAR(g.TimeOf("screen", "op", "OpenComplete", t0) - t0, 1.5, kEps);
  EXPECT_NEAR(g.TimeOf("haptic", "type", "warning") - t0, 0.3, kEps);
  const auto* fail = Analytics(g, "fail");
  ASSERT_TRUE(fail);
  EXPECT_EQ(Str(*fail, "level"), "0");
  EXPECT_EQ(g.manager().score, 0);
  EXPECT_EQ(g.manager().realLevel, 0);
  EXPECT_TRUE(g.w().Logged("FinishRoutine fail True"));
  EXPECT_TRUE(g.w().Logged("LevelComplete "));
  EXPECT_EQ(TextOf(g, "Screens/CompleteScreen/LevelTitle"), "TRY AGAIN!");
  EXPECT_EQ(TextOf(g, "Screens/CompleteScreen/NextButton/Label"), "RETRY");
  EXPECT_FALSE(g.w().scene().Find("Passed"));

  g.Tap("NextButton");
  g.w().Seconds(1.0);
  EXPECT_EQ(g.Setups(), (std::vector<int64_t>{0, 0})) << "RETRY rebuilds the same level";
}

TEST(LoopScenarioEnd, SkipCountsTheLevelWithoutTheCompleteScreen) {
  LoopGame g;
  g.PlayFirstLevel();
  const double tapAt = g.w().time();
  g.Tap("SkipButton");
  const double click = tapAt + kFrame;  // the release frame
  // Tap has already run the release frame, so this stops about 0.53 s after the click. The cover
  // opens only at about 0.83 s, so the gate is read before the next setup.
  g.w().Seconds(0.5);
  EXPECT_TRUE(g.manager().allowShot) << "a skip leaves the input gate to the next setup";
  g.w().Seconds(2.0);

  EXPECT_FALSE(g.w().scene().Find("SkipButton")) << "the skip button hides itself";
  EXPECT_TRUE(g.w().Logged("Level Skip ---- Level Manager"));
  EXPECT_NEAR(g.TimeOf("level", "event", "end"), click, kEps);
  EXPECT_EQ(Str(*g.w().trace.First("level", "event", "end"), "result"), "skipped");
  EXPECT_NEAR(g.TimeOf("sound", "name", "Click", tapAt), click, kEps);
  EXPECT_NEAR(g.TimeOf("sound", "name", "Skip") - click, 0.3 + kFrame, kEps);
  EXPECT_NEAR(g.TimeOf("screen", "op", "ShowSkipped") - click, 0.3, kEps);
  EXPECT_NEAR(g.TimeOf("haptic", "type", "success") - click, 0.3, kEps);
  const auto* complete = Analytics(g, "complete");
  ASSERT_TRUE(complete);
  // A skip is recorded under the same "complete" event as a finish; only the status tells them
  // apart.
  EXPECT_EQ(Str(*complete, "status"), "skipped");
  EXPECT_EQ(Str(*complete, "level"), "1");

  const double cover = g.TimeOf("screen", "op", "OpenChanger", tapAt);
  EXPECT_NEAR(cover - click, 0.8 + kFrame, kEps);
  EXPECT_EQ(g.Setups(), (std::vector<int64_t>{0, 1}));
  EXPECT_NEAR(g.w().trace.Of("level", "event", "setup")[1]->t - cover, 0.2 + kFrame, kEps);
  EXPECT_FALSE(g.w().trace.First("screen", "op", "OpenComplete"));
  // The search begins at the cover, which leaves out the start screen opened at launch; an absent
  // record gives -1 and fails.
  EXPECT_GT(g.TimeOf("screen", "op", "OpenWin", cover), cover);
  EXPECT_EQ(g.manager().realLevel, 1);
}

// What a skip leaves behind: neither the tutorial's panel nor the banner may
// stand on the next level's start screen.
TEST(LoopScenarioEnd, ASkipTakesTheTutorialPanelAndTheBannerWithItsLevel) {
  LoopGame g;
  g.PlayFirstLevel();
  sd::GameObject* canvas = g.w().scene().Find("Canvas");
  ASSERT_TRUE(canvas);
  // These pointers are read again after the next level is set up, which works because the objects
  // belong to the canvas and not to the level.
  sd::GameObject* panel = canvas->Find("HUD/Tutorial/HandBg");
  sd::GameObject* hand = canvas->Find("HUD/Tutorial/HandAni");
  auto* drag = canvas->Find("HUD/Tutorial/Instruction")->GetComponent<sd::Text>();
  auto* banner = canvas->Find("Banners/EndWin")->GetComponent<sd::Text>();
  ASSERT_TRUE(panel && hand && drag && banner);
  ASSERT_TRUE(panel->activeSelf()) << "the first level shows the tutorial's panel";
  // The texts are judged by their drawn alpha, the panel and the hand by their active state,
  // because a text can stay active while faded out.
  ASSERT_GT(drag->drawnColor().a, 0.5f);

  const double tapAt = g.w().time();
  g.Tap("SkipButton");
  // Together with the two frames of Tap this is about 0.67 s after the press: later than
  // ShowSkipped at about 0.33 s, earlier than the cover at about 0.87 s.
  g.w().Seconds(0.6);
  EXPECT_GT(banner->drawnColor().a, 0.9f) << "the banner shows over the skipped level";
  g.w().Seconds(1.4);
  const double open = g.TimeOf("screen", "op", "OpenWin", tapAt);
  ASSERT_GT(open, tapAt) << "the next start screen opened";
  EXPECT_TRUE(canvas->Find("Screens/StartScreen")->activeSelf());
  EXPECT_FALSE(panel->activeSelf()) << "the tutorial's panel went with the skipped level";
  EXPECT_FALSE(hand->activeSelf());
  EXPECT_LT(drag->drawnColor().a, 0.01f);
  EXPECT_LT(banner->drawnColor().a, 0.01f) << "the banner went with the skipped level";
}

TEST(LoopScenarioEnd, ThirdTemplateWrapsToTheFirstWhileRealLevelCounts) {
  // The two counters part here. Template 2 is the last of three, so currentLevel goes from 2 to 0,
  // while realLevel goes from 3 to 4.
  LoopGame g({.prefs = {{"currentLevel", 2}, {"realLevel", 3}}});
  g.PlayFirstLevel();
  EXPECT_EQ(g.Setups(), std::vector<int64_t>{2});
  EXPECT_EQ(Str(*Analytics(g, "start"), "level"), "3");
  g.keyArea().Finished(false, false);
  g.w().Seconds(2.0);
  EXPECT_EQ(g.manager().level, 0);
  EXPECT_EQ(g.manager().realLevel, 4);
  EXPECT_NE(g.SavedFile().find("\"currentLevel\": 0"), std::string::npos);
  EXPECT_NE(g.SavedFile().find("\"realLevel\": 4"), std::string::npos);
  EXPECT_EQ(Str(*Analytics(g, "complete"), "level"), "4");
  EXPECT_EQ(TextOf(g, "Screens/CompleteScreen/LevelTitle"), "LEVEL 4");
  g.Tap("NextButton");
  g.w().Seconds(1.0);
  EXPECT_EQ(g.Setups(), (std::vector<int64_t>{2, 0}));
}

TEST(LoopScenarioEnd, FinishClosesTheInputAndRecordsTheLevelBeforeItAdvances) {
  // The stored interLevel is 5 so that its reset to 0 can be seen.
  LoopGame g({.prefs = {{"currentLevel", 2}, {"realLevel", 3}, {"interLevel", 5}}});
  g.PlayFirstLevel();
  game::LevelManager& lm = g.levelManager();
  ASSERT_EQ(g.manager().interLevel, 5);
  // Set by hand, so that the false read below can only come from the finish.
  lm.joystickImage->raycastTarget = true;
  ASSERT_TRUE(lm.joystickPaddle->activeSelf());
  auto* hand = g.w().scene().Find("Tutorial")->GetComponent<game::HandController>();
  ASSERT_TRUE(hand->handAni->activeSelf());

  g.keyArea().Finished(false, false);
  // No frame has run since the report, so these four checks demand that the input closes within
  // the Finished call itself, not in a later routine.
  EXPECT_FALSE(g.manager().allowShot);
  EXPECT_FALSE(lm.joystickPaddle->activeSelf());
  EXPECT_FALSE(lm.joystickImage->raycastTarget);
  EXPECT_FALSE(hand->handAni->activeSelf());
  g.w().Seconds(2.0);

  // Template 2 was played, and by now the manager's level has moved on to 0, so the record must
  // have been taken before the advance.
  EXPECT_EQ(game::Globals::instance->lastLevel.name, "Level 2") << "the record of the level finished, not the next";
  EXPECT_TRUE(g.manager().newLevelTriggered);
  EXPECT_EQ(g.manager().interLevel, 0);
  EXPECT_NE(g.SavedFile().find("\"interLevel\": 0"), std::string::npos) << g.SavedFile();
  EXPECT_NEAR(lm.newPicker->transform().localPosition().y, 1500, 1e-3) << "the gauge has slid away";
}

// Only the first ending reported in a level is acted on.
TEST(LoopScenarioEnd, SecondEndingInTheSameLevelIsIgnored) {
  enum class Report { Finish, Fail, Skip, Complete };
  struct Case {
    const char* name;
    Report first, second;
    // Both expected values follow from the first ending alone; the second must leave them
    // unchanged.
    int realLevel;
    const char* result;
  };
  const Case cases[] = {
      {"finish then fail", Report::Finish, Report::Fail, 1, "completed"},
      {"fail then finish", Report::Fail, Report::Finish, 0, "failed"},
      {"finish then skip", Report::Finish, Report::Skip, 1, "completed"},
      {"complete twice", Report::Complete, Report::Complete, 1, "completed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopGame g;
    g.PlayFirstLevel();
    // A first launch writes realLevel once as a default, and that write must not count as
    // progress.
    const int launchWrites = g.Count("prefs", "key", "realLevel");
    auto report = [&](Report r) {
      switch (r) {
        case Report::Finish: g.keyArea().Finished(false, false); break;
        case Report::Fail: g.keyArea().Finished(true, false); break;
        // Tap throws when no active object has the name, so the "finish then skip" case needs the
        // skip button to be still active five frames after the finish.
        case Report::Skip: g.Tap("SkipButton"); break;
        case Report::Complete: g.levelManager().LevelComplete(false, false); break;
      }
    };
    report(c.first);
    // Five frames, about 0.17 s, outlast the two-frame wait of a finish, yet end well before the
    // complete screen or the cover would appear.
    g.w().Frames(5);
    report(c.second);
    g.w().Seconds(2.0);
    EXPECT_EQ(g.manager().realLevel, c.realLevel);
    ASSERT_EQ(g.Count("level", "event", "end"), 1);
    EXPECT_EQ(Str(*g.w().trace.First("level", "event", "end"), "result"), c.result);
    // At most one instead of exactly one, because a failure reported first leaves no complete
    // event, no further realLevel write and no complete screen.
    EXPECT_LE(g.Count("analytics", "event", "complete"), 1);
    EXPECT_LE(g.Count("prefs", "key", "realLevel") - launchWrites, 1);
    EXPECT_LE(g.Count("screen", "op", "OpenComplete"), 1);
  }
}

TEST(LoopScenarioEnd, EndingsAreAcceptedAgainInTheRebuiltLevel) {
  LoopGame g;
  g.PlayFirstLevel();
  g.keyArea().Finished(true, false);
  // The cover opens after 1 s and the start screen follows 2.5 s and two frames later, about 3.57
  // s in all.
  g.w().Seconds(4.0);  // rebuilt, start screen back
  g.Tap("PlayButton");
  g.w().Seconds(0.5);
  g.keyArea().Finished(false, false);
  g.w().Seconds(2.0);
  EXPECT_EQ(g.manager().realLevel, 1);
  EXPECT_EQ(g.Count("level", "event", "end"), 2);
  EXPECT_EQ(g.Count("analytics", "event", "start"), 2);
}

TEST(LoopScenarioEnd, NoHapticAnywhereInTheLoopWithVibeConfigTwo) {
  LoopGame g;
  // Must be set before play begins, so that the whole loop runs under it.
  g.manager().vibeConfig = 2;
  g.PlayFirstLevel();
  g.levelManager().LevelComplete(true, false);  // the failure branch's warning
  g.w().Seconds(2.0);
  g.Tap("NextButton");
  g.w().Seconds(1.0);
  g.Tap("PlayButton");
  g.w().Seconds(0.5);
  g.keyArea().Finished(false, false);  // the success feedback
  g.w().Seconds(2.0);
  // These two show that the failure and the success branch both ran, so the haptic count of 0 is
  // not merely for want of an occasion.
  EXPECT_TRUE(g.w().trace.First("analytics", "event", "fail"));
  EXPECT_TRUE(g.w().trace.First("analytics", "event", "complete"));
  EXPECT_EQ(g.Count("haptic"), 0);
}
