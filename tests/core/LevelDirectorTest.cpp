// The level director in the game scene: the per-level reset, the template
// contract it reads, the joystick rule, the drag pad forwards and the start
// gauge, the standings panel, the relays of KeyArea and the --level override.
#include <gtest/gtest.h>

#include "camera/CameraFollow.h"
#include "core/LeaderControler.h"
#include "core/LevelData.h"
#include "core/NewPickerController.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "runner/CarPlayer.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/CollectedController.h"
#include "ui/DiamondShower.h"

using loop_test::kFrame;
using loop_test::LoopGame;

namespace {

TEST(LevelDirector, SetupResetsThePerLevelStateAndReadsTheTemplate) {
  LoopGame g;
  g.PlayFirstLevel();
  game::Manager& m = g.manager();
  // Each field gets a value different from the one a setup gives it, so a reset that skips a field
  // makes its check below fail.
  m.penScale = 3;
  m.capsHit = 1;
  m.pickedUp = m.hasStarted = true;
  m.shapesMade = 2;
  m.percentIs = 40;
  m.firstCollide = false;
  m.colorPercent = m.lockedColorPercent = 0.5f;
  m.tapReg = 3;
  m.finishedLinePassed = m.isSearching = m.loopComplete = true;
  m.collectedRings = 12;
  m.starsInPlay = 1;
  m.starsPickedUp = 2;
  m.currentPercent = 0.7f;
  m.levelUp = true;
  // Kept as a plain pointer: it is read only before the next frame runs, and afterwards serves
  // just as an address to compare with the new level.
  sd::GameObject* oldLevel = g.levelManager().levelObject.get();

  // Setup is spread over frames: the old level is hidden inside this call, one frame later there
  // is still only the first setup in the trace, and the second appears after two frames.
  g.levelManager().SetupInstant();
  EXPECT_FALSE(oldLevel->activeSelf()) << "hidden in the same frame";
  g.w().Frames(1);
  EXPECT_EQ(g.Setups().size(), 1u) << "built on the next frame";
  g.w().Frames(1);
  ASSERT_EQ(g.Setups().size(), 2u);

  EXPECT_EQ(m.penScale, 0);
  // Not every counter returns to zero: capsHit and starsInPlay both go back to 3.
  EXPECT_EQ(m.capsHit, 3);
  EXPECT_FALSE(m.pickedUp || m.hasStarted || m.allowShot);
  EXPECT_EQ(m.shapesMade, 0);
  EXPECT_EQ(m.percentIs, 0);
  EXPECT_TRUE(m.firstCollide);
  EXPECT_EQ(m.colorPercent, 0);
  EXPECT_EQ(m.lockedColorPercent, 0);
  EXPECT_EQ(m.tapReg, 0);
  EXPECT_FALSE(m.finishedLinePassed || m.isSearching || m.loopComplete);
  EXPECT_EQ(m.collectedRings, 0);
  EXPECT_EQ(m.starsInPlay, 3);
  EXPECT_EQ(m.starsPickedUp, 0);
  EXPECT_EQ(m.currentPercent, 0);
  EXPECT_FALSE(m.levelUp);
  EXPECT_TRUE(m.cameraStarted);
  EXPECT_TRUE(m.allPpl.empty());

  game::LevelManager& lm = g.levelManager();
  EXPECT_NE(lm.levelObject.get(), oldLevel);
  EXPECT_EQ(lm.levelObject->parent(), &lm.gameObject());
  EXPECT_TRUE(lm.lData);
  EXPECT_EQ(m.carPlayer.get(), lm.carPlayer.get());
  EXPECT_EQ(lm.carPlayer->gameObject().name(), "CarPlayer");
  EXPECT_EQ(lm.start->name(), "Start");
  EXPECT_EQ(lm.finish->name(), "Finish");
  EXPECT_FALSE(lm.otherCarPlayer) << "child 3 without a runner leaves it empty";
  EXPECT_EQ(m.totalShapes, 1);
  // No shape has been reached yet, so the current number stands at -1, one before the first index.
  EXPECT_EQ(m.currentShapeNum, -1);
  ASSERT_EQ(lm.competitors.size(), 1u);
  EXPECT_EQ(lm.competitors[0].get(), lm.carPlayer.get());
  EXPECT_EQ(g.w().trace.Of("sound", "op", "Stop").size(), 0u) << "Stop is not a play";
}

// The first setup falls at 0.1 s, so the spawner is still asleep once every frame before 0.6 s has
// run and awake one frame later.
TEST(LevelDirector, SpawnerWakesHalfASecondAfterEverySetup) {
  LoopGame g;
  g.Until(0.1 + 0.5);  // every frame before 0.6 s has run
  sd::GameObject* spawner = g.levelManager().carPlayer->spawner.get();
  ASSERT_TRUE(spawner);
  EXPECT_FALSE(spawner->activeSelf());
  g.w().Frames(1);
  EXPECT_TRUE(spawner->activeSelf());

  // The copy rebuilt by a restart gets its own call.
  g.PlayFirstLevel();
  g.keyArea().Finished(true, false);
  g.w().Seconds(2.0);
  ASSERT_EQ(g.Setups().size(), 2u);
  // The time of the second setup is taken from the trace, so the check does not depend on how long
  // the restart takes.
  const double rebuilt = g.w().trace.Of("level", "event", "setup")[1]->t;
  g.Until(rebuilt + 0.5);
  // Looked up again because the rebuilt level brings its own runner and spawner; the earlier
  // pointer belongs to the replaced copy.
  spawner = g.levelManager().carPlayer->spawner.get();
  ASSERT_TRUE(spawner);
  EXPECT_FALSE(spawner->activeSelf());
  g.w().Frames(1);
  EXPECT_TRUE(spawner->activeSelf());
}

// Every case runs with the joystick first hidden and then shown, which is the only way to tell
// "left as it was" from a forced state. In the cases listed, scheme 0 shows it outside a race and
// leaves it alone in one, 1 and 2 hide it, and 7 changes nothing.
TEST(LevelDirector, JoystickVisibilityAtSetup) {
  struct Case {
    int controlType;
    bool race;
    int shown;  // -1: left as it was
  };
  for (const Case c : {Case{0, true, -1}, Case{0, false, 1}, Case{1, true, 0}, Case{2, false, 0}, Case{7, true, -1},
                       Case{7, false, -1}}) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.controlType << " " << c.race << " before " << before);
      LoopGame g;
      sd::GameObject* joystick = g.levelManager().joystickGO.get();
      // Visibility, control type and race flag must all be in place before the setup at 0.1 s
      // reads them; the loop then stops at 0.2 s, just past it.
      joystick->SetActive(before);
      g.manager().controlType = c.controlType;
      g.manager().race = c.race;
      g.Until(0.2);
      EXPECT_EQ(joystick->activeSelf(), c.shown < 0 ? before : c.shown == 1);
      EXPECT_FALSE(g.levelManager().joystickImage->raycastTarget);
      EXPECT_EQ(g.levelManager().competitors.size(), c.race ? 1u : 0u);
    }
  }
}

// Schemes 0 and 1 open the pad and start searching, 2 opens the pad without searching, and 3 does
// neither. The input gate opens in all four.
TEST(LevelDirector, StartOpensTheDragPadByControlScheme) {
  struct Case {
    int controlType;
    bool pad;
    bool searching;
  };
  for (const Case c : {Case{0, true, true}, Case{1, true, true}, Case{2, true, false}, Case{3, false, false}}) {
    SCOPED_TRACE(c.controlType);
    LoopGame g;
    g.manager().controlType = c.controlType;
    g.PlayFirstLevel();
    EXPECT_EQ(g.w().scene().Find("DragPad") != nullptr, c.pad);
    EXPECT_EQ(g.manager().isSearching, c.searching);
    EXPECT_TRUE(g.manager().allowShot) << "the runner starts under every scheme";
  }
}

TEST(LevelDirector, StartOpensTheDragPadAndTheInputGateAfterTheRunnerStarts) {
  LoopGame g;
  g.Until(1.0);
  EXPECT_FALSE(g.w().scene().Find("DragPad"));
  g.Tap("PlayButton");
  // Tap returns one frame after the release, so a frame is taken off to get the moment from which
  // the delays count.
  const double play = g.w().time() - kFrame;  // the release frame
  // Two steps follow the tap: about 0.2 s later the pad is open and searching is on while input is
  // still shut, and about 0.4 s after the tap the runner has started and input is open. The two
  // extra frames allow for the delays being served on frame boundaries.
  g.Until(play + 0.2 + 2 * kFrame);
  EXPECT_TRUE(g.w().scene().Find("DragPad"));
  EXPECT_FALSE(g.manager().allowShot);
  EXPECT_TRUE(g.manager().isSearching);
  g.Until(play + 0.4 + 2 * kFrame);
  EXPECT_TRUE(g.manager().allowShot);
  EXPECT_TRUE(g.levelManager().dragImage->raycastTarget);
  EXPECT_TRUE(g.levelManager().carPlayer->hasStarted);
  EXPECT_TRUE(g.w().Logged("LevelManager --------- Moving In startLevel 0"));
}

// The second press comes one second after the first. It must not start the IdleRev sound again,
// and the needle must still come to rest at its end angle.
TEST(LevelDirector, PadPressesStartTheEngineLoopOnceAndTheGaugeEachTime) {
  LoopGame g;
  g.PlayFirstLevel();
  game::LevelManager& lm = g.levelManager();
  lm.ForceDownPlayer();
  g.w().Seconds(1.0);
  lm.ForceDownPlayer();
  g.w().Seconds(6.0);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), 1);
  sd::GameObject* needle = lm.newPicker->circle.get();
  // Euler angles read back between 0 and 360, so -149 appears as 211.
  EXPECT_NEAR(needle->transform().localEulerAngles().z, 360 - 149, 1e-3) << "ends at -149 degrees";
  EXPECT_FALSE(lm.firstPress);

  lm.newPicker->MoveOff();
  g.w().Seconds(0.3);
  // This call comes 0.3 s after the first, and the panel still ends at y 1500, so repeated calls
  // do not add up.
  lm.newPicker->MoveOff();
  g.w().Seconds(1.0);
  EXPECT_NEAR(lm.newPicker->transform().localPosition().y, 1500, 1e-3);
}

TEST(LevelDirector, StandingsPanelShowsItsAuthoredTextAgainAtSetup) {
  LoopGame g;
  g.Until(0.5);
  game::LeaderControler& leader = *g.levelManager().leaderControler;
  ASSERT_FALSE(leader.spots.empty());
  // Both the text and the list are spoiled on purpose: setup has to refill spots from origSpots as
  // well as restore the wording. Two frames are run because the level is built on the second.
  leader.spots[0]->leadId->text = "2ND";
  leader.spots.clear();
  g.levelManager().SetupInstant();
  g.w().Frames(2);
  ASSERT_EQ(leader.spots.size(), leader.origSpots.size());
  EXPECT_EQ(leader.spots[0]->leadId->text, "1ST");
}

// Calls each relay on KeyArea and looks for its effect on the manager, the level manager or the
// camera, which shows that the links between them are connected.
TEST(LevelDirector, KeyAreaRelaysAndTemplateHooks) {
  LoopGame g;
  g.PlayFirstLevel();
  game::KeyArea& key = g.keyArea();
  EXPECT_EQ(key.levelManager.get(), &g.levelManager());
  key.StopCamera();
  EXPECT_FALSE(g.manager().cameraStarted);
  key.StartCamera();
  EXPECT_TRUE(g.manager().cameraStarted);
  key.ChangeSmoothSpeed(4.5f);
  EXPECT_FLOAT_EQ(g.levelManager().cameraFollow->smoothSpeed, 4.5f);
  key.EnterStartTrigger();
  EXPECT_TRUE(g.w().Logged("Level Manager - EnterStartTrigger ---- "));
  key.EnterNewShapeTrigger();
  EXPECT_TRUE(g.w().Logged("Level Manager - EnterNewShapeTrigger ---- "));
  // Switched on first, otherwise the later check that FinishedSetLean turns it off would pass
  // without it doing anything.
  g.levelManager().joystickImage->raycastTarget = true;
  key.FinishedSetLean();
  EXPECT_FALSE(g.manager().allowShot);
  EXPECT_FALSE(g.manager().cameraStarted);
  EXPECT_FALSE(g.levelManager().joystickImage->raycastTarget);
  g.w().Seconds(1.0);
  EXPECT_EQ(g.Count("sound", "name", "Honk"), 2);

  // A template's fall: 0.7 s, then as for a finish.
  const double t0 = g.w().time();
  key.Fall(true);
  g.w().Seconds(1.0);
  // The search for the end event starts at t0, and the expected gap is the 0.7 s fall plus two
  // frames.
  EXPECT_NEAR(g.TimeOf("level", "event", "end", t0) - t0, 0.7 + 2 * kFrame, 1e-6);
  // A fall that counts as a finish moves the player on to the next level; the next test covers the
  // other argument, which ends the level as failed.
  EXPECT_EQ(g.manager().realLevel, 1);
}

TEST(LevelDirector, FallWithoutFinishRestarts) {
  LoopGame g;
  g.PlayFirstLevel();
  g.keyArea().Fall(false);
  g.w().Seconds(1.0);
  const auto* end = g.w().trace.First("level", "event", "end");
  ASSERT_TRUE(end);
  EXPECT_EQ(loop_test::Str(*end, "result"), "failed");
}

// GemIncrease adds one per frame, so two frames give 2, and after half a second more the count has
// stopped at 5. The shower is built by hand and needs its levelManager link set before the
// routines start.
TEST(LevelDirector, CollectedCounterCountsEachGemOnePerFrame) {
  LoopGame g;
  g.PlayFirstLevel();
  sd::GameObject* holder = g.w().scene().CreateObject("Shower");
  auto* shower = holder->AddComponent<game::DiamondShower>();
  shower->levelManager = &g.levelManager();
  shower->StartRoutine(shower->GemIncrease(5));
  shower->StartRoutine(shower->GemSound(9));
  g.w().Frames(2);
  EXPECT_EQ(g.manager().collectedRings, 2);
  g.w().Seconds(0.5);
  EXPECT_EQ(g.manager().collectedRings, 5);
  auto* counter = g.w().scene().Find("Collected")->GetComponent<game::CollectedController>();
  EXPECT_EQ(counter->collectedText->text, "5");
  EXPECT_EQ(counter->toGoText->text, "400");
  EXPECT_EQ(g.Count("sound", "name", "Ring"), 0) << "counted without sound";
  EXPECT_EQ(g.Count("sound", "name", "GemPickup"), 2) << "9 / 4 gem sounds";
}

// The override replaces the template but not the progress: after NextButton the level index is 1,
// while the object built is still Level2.
TEST(LevelDirector, LevelOverridePlaysOneTemplateForEveryIndex) {
  LoopGame g({.levelOverride = "levels/level2.json"});
  g.PlayFirstLevel();
  EXPECT_EQ(g.levelManager().levelObject->name(), "Level2");
  g.keyArea().Finished(false, false);
  g.w().Seconds(2.0);
  g.Tap("NextButton");
  g.w().Seconds(1.0);
  EXPECT_EQ(g.manager().level, 1);
  EXPECT_EQ(g.levelManager().levelObject->name(), "Level2");
}

// A bad path is not fatal: the file name turns up in the log and the scene's own first level is
// loaded.
TEST(LevelDirector, MissingOverrideFileIsReportedAndTheScenePlaysItsOwnLevels) {
  LoopGame g({.levelOverride = "levels/nowhere.json"});
  g.Until(0.5);
  bool reported = false;
  for (const auto& line : g.w().Logs()) reported = reported || line.find("levels/nowhere.json") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(g.levelManager().levelObject->name(), "Level0");
}

}  // namespace
