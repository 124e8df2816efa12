// The tutorial hand and texts show on the first two levels of a launch, with
// control scheme 0 only; a restart does not use one of them up.
#include <gtest/gtest.h>

#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/HandController.h"

using loop_test::LoopGame;

namespace {

// A snapshot of the tutorial's visible state at one moment; it does not follow later changes, so
// read it again after time has been advanced.
struct HandState {
  bool animated;
  float instruction;  // where the instruction's fade is heading
};

// Both the hand and its background must be active to count as animated. The lookup needs a
// "Tutorial" object that holds a HandController, since the result is dereferenced directly.
HandState Hand(LoopGame& g) {
  auto* hand = g.w().scene().Find("Tutorial")->GetComponent<game::HandController>();
  return {hand->handAni->activeSelf() && hand->handBg->activeSelf(), hand->tapAndDragText->fadeTarget()};
}

// Wins the level, then taps through to the next one. The waits let each screen come up before its
// button is tapped, so the order matters.
void FinishAndContinue(LoopGame& g) {
  g.keyArea().Finished(false, false);
  g.w().Seconds(2.0);
  g.Tap("NextButton");
  g.w().Seconds(1.0);
  g.Tap("PlayButton");
  g.w().Seconds(0.5);
}

}  // namespace

TEST(LoopScenarioTutorial, HandOnlyOnTheFirstTwoLevelsOfALaunch) {
  LoopGame g;
  g.PlayFirstLevel();
  std::vector<bool> shown;
  for (int level = 0; level < 3; ++level) {
    const HandState h = Hand(g);
    shown.push_back(h.animated);
    EXPECT_EQ(h.instruction, h.animated ? 1.0f : 0.0f) << "level " << level;
    // Levels 0 and 1 are finished; the third is only read, so the loop ends while it is still
    // being played.
    if (level < 2) FinishAndContinue(g);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
  auto* hand = g.w().scene().Find("Tutorial")->GetComponent<game::HandController>();
  EXPECT_EQ(hand->tapAndDragText->text, "DRAG");
}

TEST(LoopScenarioTutorial, RestartDoesNotUseUpATutorialLevelAndHidesTheHand) {
  LoopGame g;
  g.PlayFirstLevel();
  // A first argument of true ends the run as a failure, where FinishAndContinue passes false to
  // win.
  g.keyArea().Finished(true, false);
  g.w().Frames(1);
  EXPECT_FALSE(Hand(g).animated) << "a restart hides the hand";
  g.w().Seconds(4.0);
  g.Tap("PlayButton");
  g.w().Seconds(0.5);
  EXPECT_TRUE(Hand(g).animated);
}

TEST(LoopScenarioTutorial, OtherControlSchemesShowNoHand) {
  LoopGame g;
  // Set before the level starts, so that the start already sees the other scheme.
  g.manager().controlType = 1;
  g.PlayFirstLevel();
  EXPECT_FALSE(Hand(g).animated);
  EXPECT_TRUE(g.manager().isSearching);
  EXPECT_TRUE(g.w().scene().Find("DragPad"));
}
