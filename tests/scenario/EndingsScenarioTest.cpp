// Endings a player sees. The window template (levels/window0.json) played
// headless through its input scripts: the finishing run crosses the line and
// breaks the window, which wins the level; the failing one falls into the
// first hole. In process, over every shipped template: a fall bursts the
// runner's splash up above the road at once, and no other run ever plays it
// (the volumes under the road are out of reach of a runner on its road, its
// climbs, drops, ramps and rail); the progress bar is nearly full where each
// finishing run ends, in the main scene and in the two control scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/LevelManager.h"
#include "core/Manager.h"
#include "level_objects/PotController.h"
#include "platform/headless/InputScript.h"
#include "platform/path/PathFollower.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Input.h"
#include "runner/CarPlayer.h"
#include "support/HeadlessPlay.h"
#include "support/TestWorld.h"

namespace {

using Outcome = sd::test::Played;
using sd::test::LogText;
using sd::test::SoundNamed;

Outcome Play(const std::string& script, double seconds) {
  return sd::test::Play({.script = script, .seconds = seconds, .extra = {"--level", "levels/window0.json"}});
}

TEST(EndingsScenario, TheWindowAfterTheFinishLineBreaksAndWins) {
  const Outcome run = Play("window0_finish.json", 22);
  ASSERT_EQ(run.status, 0) << run.err;
  sd::test::ExpectWon(run);
  const double crossed = run.TimeOf(LogText("CrossedFinish "));
  const double glass = run.TimeOf(SoundNamed("Glass"), crossed);
  // The line at 1075 and the window 25 further, at 70 a second.
  EXPECT_NEAR(glass - crossed, 25 / 70.0, 0.1);
  EXPECT_EQ(run.TimeOf({{"kind", "runner"}, {"op", "Finished"}, {"fail", false}}, crossed), glass);
  EXPECT_EQ(run.Count(SoundNamed("Glass")), 1);
  EXPECT_EQ(run.Count({{"kind", "runner"}, {"op", "Finished"}}), 1) << "the window is the run's only ending";
  EXPECT_EQ(run.TimeOf(LogText("BrickStopcrossedBonus True")), -1);
  EXPECT_FALSE(run.Warned()) << run.err;
}

TEST(EndingsScenario, TheWindowLevelsFailingScriptFallsIntoTheFirstHole) {
  const Outcome run = Play("window0_fail.json", 8);
  ASSERT_EQ(run.status, 0) << run.err;
  sd::test::ExpectFellAndRebuilt(run);
  // The hole starts 150 along: about 3.6 s from the launch.
  EXPECT_NEAR(run.TimeOf(LogText("CarPlayer - FallOffEdgeDeath")), 1.47 + 150 / 70.0, 0.15);
  EXPECT_EQ(run.TimeOf(SoundNamed("Glass")), -1);
}

// ------------------------------------------------------------------ in process

struct SplashCase {
  const char* level;
  const char* script;
  double seconds;
  bool falls;
};

void PrintTo(const SplashCase& c, std::ostream* os) { *os << c.level << " with " << c.script; }

class FallSplash : public ::testing::TestWithParam<SplashCase> {};

// Plays the script in process and watches the runner's FallSplash until the
// level copy goes (or the time is up).
TEST_P(FallSplash, BurstsAboveTheRoadOnAFallAndNeverOnAFinishingRun) {
  const SplashCase& c = GetParam();
  sd::test::ScriptedRun run({.level = c.level, .script = c.script});
  sd::test::TestWorld& w = run.world();
  auto* director = w.scene().Find("LevelManager")->GetComponent<game::LevelManager>();
  game::CarPlayer* runner = nullptr;
  double fell = -1, splashed = -1;
  float road = 0;         // the height the runner fell from
  float highest = -1e9f;  // the highest drop, while the level lives
  while (w.time() < c.seconds) {
    run.Frame();
    game::CarPlayer* now = director->carPlayer.get();
    if (!runner && now && now->isFollowing) runner = now;
    if (!runner) continue;
    if (now != runner) break;  // rebuilt after the fall
    sd::GameObject* fx = runner->gameObject().Find("FallSplash");
    ASSERT_NE(fx, nullptr) << "the runner carries its splash";
    const auto* ps = fx->GetComponent<sd::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    if (fell < 0 && runner->hasFallen) {
      fell = w.time();
      road = runner->transform().position().y;
    }
    if (splashed < 0 && ps->isPlaying()) splashed = w.time();
    for (const sd::Particle& p : ps->particles()) highest = std::max(highest, p.position.y);
  }
  if (!c.falls) {
    EXPECT_LT(fell, 0) << "the finishing run fell";
    EXPECT_LT(splashed, 0) << "a finishing run splashed at " << splashed;
    return;
  }
  ASSERT_GT(fell, 0) << "the script falls";
  ASSERT_GT(splashed, 0) << "no splash";
  EXPECT_GE(splashed, fell);
  EXPECT_LT(splashed - fell, 0.5) << "the splash comes while the camera still holds on the fall";
  EXPECT_GT(highest, road + 6) << "the drops rise well above the road it fell from (at " << road
                               << "), where the camera sees them";
}

const SplashCase kSplashCases[] = {
    {"levels/level0.json", "level0_fall.json", 8, true},
    // off level 0's raised road, 14 up after its first climb
    {"levels/level0.json", "level0_fall_high.json", 10, true},
    {"levels/level1.json", "level1_fall.json", 7, true},
    {"levels/level2.json", "level2_fall.json", 7, true},
    {"levels/window0.json", "window0_fail.json", 7, true},
    {"levels/dancers0.json", "dancers0_fall.json", 8, true},
    {"levels/draw0.json", "draw0_fall.json", 8, true},
    {"levels/objects0.json", "objects0_fall.json", 8, true},
    {"levels/plates0.json", "plates0_fall.json", 8, true},
    {"levels/shapes0.json", "shapes0_fall.json", 9, true},
    {"levels/pen0.json", "pen0_fall.json", 7, true},
    {"levels/race0.json", "race0_fall.json", 7, true},
    // the road ends at 1500 of its track: the runner runs off its end
    {"levels/puzzle0.json", "puzzle0_fail.json", 25, true},
    // finishing runs never splash
    {"levels/level0.json", "level0_finish.json", 31, false},
    {"levels/level1.json", "level1_finish.json", 23, false},
    {"levels/level2.json", "level2_finish.json", 29, false},
    {"levels/window0.json", "window0_finish.json", 18, false},
    {"levels/dancers0.json", "dancers0_finish.json", 18, false},
    {"levels/draw0.json", "draw0_finish.json", 15, false},
    {"levels/objects0.json", "objects0_finish.json", 17, false},
    {"levels/plates0.json", "plates0_finish.json", 17, false},
    {"levels/shapes0.json", "shapes0_finish.json", 24, false},
    {"levels/pen0.json", "pen0_finish.json", 22, false},
    {"levels/race0.json", "race0_finish.json", 26, false},
    {"levels/puzzle0.json", "puzzle0_finish.json", 12, false},
    // fails on its road, without a fall
    {"levels/level0.json", "level0_fail_barrier.json", 21, false},
    {"levels/level0.json", "level0_fail_egg.json", 19, false},
    {"levels/level1.json", "level1_fail_wall.json", 22, false},
    {"levels/objects0.json", "objects0_idle.json", 8, false},
    {"levels/pen0.json", "pen0_fail.json", 16, false},
    {"levels/race0.json", "race0_fail.json", 12, false},
};

INSTANTIATE_TEST_SUITE_P(ShippedLevels, FallSplash, ::testing::ValuesIn(kSplashCases),
                         [](const ::testing::TestParamInfo<SplashCase>& p) {
                           std::string name = p.param.script;
                           return name.substr(0, name.find('.'));
                         });

// Where each shipped run ends, the progress bar (the runner's progress along
// its track) reads nearly full: at the finish line, and at the wall or the
// window where the run stops (level 1 goes on along its bonus track, where
// the bar starts again).
struct BarCase {
  const char* level;
  const char* script;
  double seconds;
  float atLine, atEnd;  // the least the bar reads there; atEnd < 0: not checked
  const char* scene = "scene.json";
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.scene << " " << c.level << " with " << c.script; }

class ProgressBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProgressBar, IsNearlyFullWhereTheRunEnds) {
  const BarCase& c = GetParam();
  sd::test::ScriptedRun run({.level = c.level, .script = c.script, .scene = c.scene});
  sd::test::TestWorld& w = run.world();
  auto* director = w.scene().Find("LevelManager")->GetComponent<game::LevelManager>();
  float atLine = -1, atEnd = -1;
  bool wasFollowing = false;
  while (w.time() < c.seconds && atEnd < 0) {
    run.Frame();
    game::CarPlayer* runner = director->carPlayer.get();
    if (!runner) continue;
    const float bar = game::Manager::instance->currentPercent;
    const bool following = runner->gameObject().GetComponent<sd::PathFollower>()->follow;
    if (atLine < 0 && runner->hasFinished) atLine = bar;
    if (wasFollowing && !following && runner->hasFinished) atEnd = bar;
    wasFollowing = following;
  }
  ASSERT_GE(atLine, 0) << "the run crosses the finish line";
  EXPECT_GE(atLine, c.atLine);
  if (c.atEnd >= 0) {
    ASSERT_GE(atEnd, 0) << "the run stops after the line";
    EXPECT_GE(atEnd, c.atEnd);
  }
}

const BarCase kBarCases[] = {
    {"levels/level0.json", "level0_finish.json", 31, 0.96f, 0.98f},
    {"levels/level1.json", "level1_finish.json", 23, 0.97f, -1},
    {"levels/level2.json", "level2_finish.json", 29, 0.96f, 0.98f},
    {"levels/window0.json", "window0_finish.json", 18, 0.96f, 0.98f},
    {"levels/dancers0.json", "dancers0_finish.json", 18, 0.96f, 0.98f},
    {"levels/draw0.json", "draw0_finish.json", 15, 0.96f, 0.98f},
    {"levels/objects0.json", "objects0_finish.json", 17, 0.96f, 0.98f},
    {"levels/plates0.json", "plates0_finish.json", 17, 0.96f, 0.98f},
    {"levels/shapes0.json", "shapes0_finish.json", 24, 0.96f, 0.98f},
    {"levels/pen0.json", "pen0_finish.json", 22, 0.96f, 0.98f},
    {"levels/race0.json", "race0_finish.json", 26, 0.96f, 0.98f},
    // the scenes play the shipped templates: draw0 first, and plates0 by one tap
    {"", "scheme1_finish.json", 15, 0.96f, 0.98f, "scenes/scheme1.json"},
    {"", "scheme2_tap.json", 17, 0.96f, 0.98f, "scenes/scheme2.json"},
};

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ProgressBar, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<BarCase>& p) {
                           std::string name = p.param.script;
                           return name.substr(0, name.find('.'));
                         });

// The window itself: whole until the finished runner meets it, then the
// pane and its banner go and the shards fly.
TEST(EndingsScenario, TheWindowsPaneGivesWayToItsShards) {
  sd::test::ScriptedRun run({.level = "levels/window0.json", .script = "window0_finish.json"});
  sd::test::TestWorld& w = run.world();
  auto until = [&](double t) { run.Until(t); };
  auto* director = w.scene().Find("LevelManager")->GetComponent<game::LevelManager>();
  until(16.5);  // just short of the finish line
  sd::GameObject* window = director->carPlayer->gameObject().parent()->parent()->Find("Window");
  ASSERT_NE(window, nullptr);
  auto* pot = window->GetComponent<game::PotController>();
  ASSERT_NE(pot, nullptr);
  auto* shards = pot->particleSystem.get();
  ASSERT_NE(shards, nullptr);
  EXPECT_TRUE(pot->paneObj->activeSelf());
  EXPECT_FALSE(shards->isPlaying());
  until(17.6);
  EXPECT_FALSE(pot->paneObj->activeSelf());
  EXPECT_FALSE(pot->canvasObj->activeSelf());
  EXPECT_GT(shards->particleCount(), 150);
}

}  // namespace
