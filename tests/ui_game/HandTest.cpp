// The tutorial hand in the game scene: instruction text, the warning, the
// tap-hand journey and the drag hand's gate on the first games.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/HandController.h"

using loop_test::LoopGame;

namespace {

class Hand : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so each one has its own game, run to 1.0 s before
  // the hand is looked up.
  void SetUp() override {
    g.Until(1.0);
    hand = g.w().scene().Find("Tutorial")->GetComponent<game::HandController>();
  }
  // Tweens are looked up by this object, so the position checks and the IsRunning checks both go
  // through it.
  sd::GameObject& Picture() { return hand->tapHandImage->gameObject(); }
  LoopGame g;
  game::HandController* hand = nullptr;
};

TEST_F(Hand, InstructionFadesInAndOut) {
  hand->StartTextOnly();
  // A second start during the fade in must not hold the text back: it still has to be at full
  // alpha 0.3 s later.
  hand->StartTextOnly();
  g.w().Seconds(0.3);
  EXPECT_EQ(hand->tapAndDragText->text, "DRAG");
  EXPECT_EQ(hand->tapAndDragText->fadeAlpha(), 1.0f);
  hand->StopTapText();
  // The fade out is caught part of the way at 0.1 s and has to be over by 0.25 s.
  g.w().Seconds(0.1);
  EXPECT_GT(hand->tapAndDragText->fadeAlpha(), 0.0f);
  g.w().Seconds(0.15);
  EXPECT_EQ(hand->tapAndDragText->fadeAlpha(), 0.0f);
  hand->StartTextOnlyLetGo();
  EXPECT_EQ(hand->tapAndDragText->text, "LET GO TO SHOOT");
  hand->StartLetGo();
  EXPECT_EQ(hand->tapAndDragText->text, "LET GO TO DROP!");
}

TEST_F(Hand, ASecondWarningKeepsTheTextUpForAnotherSecond) {
  hand->WrongMove();
  g.w().Seconds(0.5);
  EXPECT_EQ(hand->cantMoveText->text, "CAN'T MOVE THERE!");
  hand->WrongMove();
  // This is 1.5 s after the first warning. The second call starts the wait again, so the text is
  // still meant to be up; half a second later it is gone.
  g.w().Seconds(1.0);
  EXPECT_EQ(hand->cantMoveText->fadeTarget(), 1.0f) << "1.0 s after the second call it still shows";
  g.w().Seconds(0.5);
  EXPECT_EQ(hand->cantMoveText->fadeAlpha(), 0.0f);
}

TEST_F(Hand, JourneyKeepsItsLongDistanceAndStopsOnRequest) {
  sd::GameObject* a = g.w().scene().Find("PlayButton");  // any two objects with a place
  sd::GameObject* b = g.w().scene().Find("SkipButton");
  hand->StartTapHandFirst(a, true, b, true);
  EXPECT_EQ(hand->distAway, 300.0f);
  // The first call's true set distAway to 300. With false the field is left alone, so the hand
  // still starts 300 below the first object.
  hand->StartTapHandFirst(a, false, b, true);
  EXPECT_EQ(hand->distAway, 300.0f) << "a short call keeps the earlier distance";
  const float startY = game::HandController::ScreenPointOf(a).y - 300;
  EXPECT_FLOAT_EQ(Picture().transform().position().y, startY);
  EXPECT_TRUE(hand->dragRout.running());
  g.w().Seconds(1.5);
  EXPECT_FLOAT_EQ(Picture().transform().position().x, game::HandController::ScreenPointOf(b).x);
  g.w().Seconds(1.5);
  EXPECT_TRUE(hand->dragRout.running()) << "the journey repeats";
  hand->StopTapHand();
  EXPECT_FALSE(hand->dragRout.running());
  EXPECT_EQ(hand->tapHandImage->fadeTarget(), 0.0f);
  hand->StopTapHand();  // nothing running: only the fade
}

TEST_F(Hand, DragHandOnlyInTheFirstThreeGames) {
  const sd::Vec3 before = Picture().transform().position();
  // The limit is exclusive: at 3 nothing moves and no tween starts, at 2 the hand still sweeps.
  g.manager().gamesInSession = 3;
  hand->StartDragHand();
  g.w().Seconds(0.7);
  EXPECT_EQ(Picture().transform().position(), before);
  EXPECT_FALSE(sd::Tween::IsRunning(&Picture()));

  g.manager().gamesInSession = 2;
  hand->StartDragHand();
  g.w().Seconds(0.7);
  // Both start values lie far outside the screen, so the first sample replaces them.
  float lo = 1e9f, hi = -1e9f;
  // The samples have to cover both ends of the sweep; 90 frames are about 3 s.
  for (int i = 0; i < 90; ++i) {
    g.w().Frames(1);
    lo = std::min(lo, Picture().transform().position().x);
    hi = std::max(hi, Picture().transform().position().x);
  }
  EXPECT_NEAR(hi, hand->origHandPos.x + 150, 1e-3) << "sweeps between 150 right";
  EXPECT_NEAR(lo, hand->origHandPos.x - 150, 1e-3) << "and 150 left of its start";
  hand->StopDragHand();
  g.w().Seconds(0.3);
  EXPECT_FALSE(sd::Tween::IsRunning(&Picture()));
}

}  // namespace
