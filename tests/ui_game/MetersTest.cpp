// The small meters and the level progress displays, built in code so each
// case shows its own arrangement (one circle, five circles sharing an arrow).
#include <gtest/gtest.h>

#include "core/Globals.h"
#include "core/Manager.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"
#include "ui/NewStarsMeter.h"
#include "ui/ProgressCircleController.h"
#include "ui/ProgressCircleGameController.h"
#include "ui/StarsMeter.h"

namespace {

class Meters : public ::testing::Test {
 protected:
  // The manager and globals exist before a display is built, because the displays take their
  // level, progress, star counts and colours from them.
  void SetUp() override {
    manager = Make("Manager")->AddComponent<game::Manager>();
    globals = Make("Globals")->AddComponent<game::Globals>();
  }
  sd::GameObject* Make(const std::string& name, sd::GameObject* parent = nullptr) {
    return w.scene().CreateObject(name, parent);
  }
  sd::Text* AddText(sd::GameObject* o, std::string s = "") {
    auto* t = o->AddComponent<sd::Text>();
    t->text = std::move(s);
    return t;
  }
  // A numbered circle: image on child 0, number on child 1.
  game::GameCircle* GameCircleUnder(sd::GameObject* row, const std::string& name) {
    // The order of the children matters, as they are found by index. GameCircle is added last,
    // when both are in place.
    sd::GameObject* c = Make(name, row);
    Make("Disc", c)->AddComponent<sd::Image>();
    AddText(Make("Number", c), "?");
    return c->AddComponent<game::GameCircle>();
  }

  sd::test::TestWorld w;
  game::Manager* manager = nullptr;
  game::Globals* globals = nullptr;
};

TEST_F(Meters, InLevelCirclesShowThisLevelAndTheNext) {
  // realLevel counts from 0, so the outer circles show realLevel + 1 and realLevel + 2: 41 gives
  // "42" and "43".
  for (auto [realLevel, left, right] : {std::tuple{0, "1", "2"}, {1, "2", "3"}, {41, "42", "43"}}) {
    sd::GameObject* display = Make("GameProg");
    sd::GameObject* row = Make("Circles", display);
    game::GameCircle* first = GameCircleUnder(row, "A");
    game::GameCircle* middle = GameCircleUnder(row, "B");
    game::GameCircle* last = GameCircleUnder(row, "C");
    auto* prog = display->AddComponent<game::ProgressCircleGameController>();
    prog->circles = row;
    // Called by hand because the row can be assigned only after the component exists, and Setup
    // works on the circles of that row.
    prog->Awake();
    manager->realLevel = realLevel;
    prog->Setup();
    EXPECT_EQ(first->text->text, left);
    EXPECT_EQ(last->text->text, right);
    EXPECT_EQ(middle->text->text, "?") << "middle circles are not touched";
    // The display is removed and a frame run, so that the next pass does not build its objects
    // beside old ones of the same names.
    sd::Destroy(display);
    w.Frames(1);
  }
}

TEST_F(Meters, ASingleCircleIsSetTwiceAndEndsAsTheNextLevel) {
  sd::GameObject* display = Make("GameProg");
  sd::GameObject* row = Make("Circles", display);
  game::GameCircle* only = GameCircleUnder(row, "Only");
  sd::GameObject* bar = Make("Meter", display);
  auto* barImage = bar->AddComponent<sd::Image>();
  auto* prog = display->AddComponent<game::ProgressCircleGameController>();
  prog->circles = row;
  prog->meter = bar;
  prog->Awake();
  manager->realLevel = 4;
  prog->Setup();
  // With one circle the first and the last are the same object: it gets 4 + 1 = 5 as this level,
  // then 4 + 2 = 6 as the next, and the later number stays.
  EXPECT_EQ(only->text->text, "6");

  // No second Setup is needed: the bar reads currentPercent during the frame.
  manager->currentPercent = 0.4f;
  w.Frames(1);
  EXPECT_FLOAT_EQ(barImage->fillAmount(), 0.4f) << "the bar follows the runner";
}

TEST_F(Meters, StageArrowEndsAtTheLastMiddleCircleWithinReach) {
  // The arrow goes to circle interLevel + 1 but not past the last middle one: 0 gives 1, 2 gives
  // 3, and 5 would give 6 and is held at 3.
  for (auto [interLevel, at] : {std::pair{0, 1}, {2, 3}, {5, 3}}) {
    SCOPED_TRACE(interLevel);
    sd::GameObject* panel = Make("ProgCirc");
    sd::GameObject* row = Make("Circles", panel);
    sd::GameObject* arrow = Make("StageArrow", panel);
    AddText(arrow, "v");
    // No circle stands at x -999 or at height 50, so the checks can tell that x was taken from a
    // circle and y was left alone.
    arrow->transform().SetPosition({-999, 50, 0});
    std::vector<sd::GameObject*> circles;
    for (int i = 0; i < 5; ++i) {
      sd::GameObject* c = Make("C" + std::to_string(i), row);
      // Circles stand 100 apart, so the arrow's x divided by 100 is the index of the circle it
      // points to.
      c->transform().SetPosition({100.0f * i, 0, 0});
      c->AddComponent<sd::Image>();
      AddText(Make("Number", c));
      auto* circle = c->AddComponent<game::Circle>();
      circle->arrow = arrow;
      circle->Awake();
      circles.push_back(c);
    }
    auto* ctrl = panel->AddComponent<game::ProgressCircleController>();
    ctrl->circles = row;
    ctrl->arrow = arrow;
    ctrl->Awake();
    manager->interLevel = interLevel;
    ctrl->Setup(false);
    EXPECT_FLOAT_EQ(arrow->transform().position().x, 100.0f * at);
    EXPECT_FLOAT_EQ(arrow->transform().position().y, 50) << "the arrow keeps its height";
    sd::Destroy(panel);
    w.Frames(1);
  }
}

TEST_F(Meters, LevelUpSetupKeepsTheNewChallengeCaption) {
  sd::GameObject* panel = Make("ProgCirc");
  Make("Circles", panel);
  sd::GameObject* chal = Make("NewChal", panel);
  sd::Text* chalText = AddText(chal, "NEW CHALLENGE!");
  auto* ctrl = panel->AddComponent<game::ProgressCircleController>();
  // The row has no children here, so the animation and Setup also run with no circles at all.
  ctrl->circles = panel->GetChild(0);
  ctrl->newChal = chal;
  ctrl->Awake();
  ctrl->NextLevelAnimation();
  EXPECT_EQ(chalText->fadeAlpha(), 1.0f);
  // The log line checked below proves that Setup(true) was reached, so the caption did not stay
  // merely because the sequence was still waiting.
  w.Seconds(4.0);  // the sequence calls Setup(true)
  EXPECT_EQ(chalText->fadeAlpha(), 1.0f);
  EXPECT_TRUE(w.Logged(" Bang on we are changing to the normal and can remove the icons flashing etc"));
  ctrl->Setup(false);
  EXPECT_EQ(chalText->fadeAlpha(), 0.0f);
}

TEST_F(Meters, LevelUpShiftsTheNumbersBackAndColoursByTheLastAndCurrentLevels) {
  w.Frames(1);  // the manager loads the saved progress before its first frame
  globals->lastLevel = {"Level 3", sd::Color(1, 0, 0, 1)};
  globals->currentLevel = {"Level 4", sd::Color(0, 0, 1, 1)};
  // Level 4 normally shows as 5 and 6. The animation first sets the numbers one lower, 4 and 5,
  // and Setup(true) then moves them on to 5 and 6.
  manager->realLevel = 4;
  sd::GameObject* panel = Make("ProgCirc");
  sd::GameObject* row = Make("Circles", panel);
  sd::GameObject* arrow = Make("StageArrow", panel);
  sd::Text* arrowText = AddText(arrow, "v");
  std::vector<game::Circle*> circles;
  for (int i = 0; i < 3; ++i) {
    sd::GameObject* c = Make("C" + std::to_string(i), row);
    // White is neither of the two level colours, so red and blue must have been set by the
    // display.
    c->AddComponent<sd::Image>()->color = sd::Color::White();
    AddText(Make("Number", c), "?");
    auto* circle = c->AddComponent<game::Circle>();
    circle->arrow = arrow;
    circle->Awake();
    circles.push_back(circle);
  }
  auto* ctrl = panel->AddComponent<game::ProgressCircleController>();
  ctrl->circles = row;
  ctrl->arrow = arrow;
  ctrl->Awake();
  ctrl->Setup(false);
  EXPECT_EQ(arrowText->fadeAlpha(), 1.0f);

  ctrl->NextLevelAnimation();
  EXPECT_EQ(arrowText->fadeAlpha(), 0.0f);
  EXPECT_EQ(circles[0]->text->text, "4") << "the level just passed";
  EXPECT_EQ(circles[2]->text->text, "5");
  EXPECT_EQ(circles[1]->text->text, "?") << "a middle circle keeps its number";
  EXPECT_EQ(circles[0]->img->color, sd::Color(1, 0, 0, 1));
  // A middle circle takes the colour of the level just passed, like the first one; the last circle
  // takes that of the current level.
  EXPECT_EQ(circles[1]->img->color, sd::Color(1, 0, 0, 1));
  EXPECT_EQ(circles[2]->img->color, sd::Color(0, 0, 1, 1));
  EXPECT_TRUE(w.Logged("Setting the next level uiColorLevel 4"));
  EXPECT_TRUE(w.Logged("Prog Circle Setup --- NextLevelAnimation "));

  w.Seconds(3.5);  // Setup(true) 3.3 s in
  EXPECT_EQ(circles[0]->text->text, "5");
  EXPECT_EQ(circles[2]->text->text, "6");
  EXPECT_EQ(arrowText->fadeAlpha(), 1.0f);
}

TEST_F(Meters, StarsMeterGreysAStarAtSeventeenElevenAndFour) {
  sd::GameObject* o = Make("StarsMeter");
  auto* meter = o->AddComponent<game::StarsMeter>();
  std::vector<sd::Text*> texts;
  for (int i = 0; i < 3; ++i) {
    sd::GameObject* s = Make("Star" + std::to_string(i), o);
    texts.push_back(AddText(s, "*"));
    meter->stars.push_back(s);
  }
  meter->Awake();
  meter->Reset();
  std::vector<int> inPlay;
  // Reset leaves the meter at 20 and a step takes off 1, so inPlay[i] belongs to 19 - i: index 2
  // is 17, index 8 is 11, index 15 is 4. Twenty steps empty it, and two more show that it does not
  // go below 0.
  for (int step = 0; step < 22; ++step) {
    meter->UpdateMeter();
    inPlay.push_back(manager->starsInPlay);
  }
  // meterRedAm after each step: 19, 18, ... 0, 0
  EXPECT_EQ(inPlay[2], 2) << "17";
  EXPECT_EQ(inPlay[1], 3) << "18 keeps three";
  EXPECT_EQ(inPlay[8], 1) << "11";
  EXPECT_EQ(inPlay[7], 2) << "12 keeps two";
  EXPECT_EQ(inPlay[15], 0) << "4";
  EXPECT_EQ(inPlay[14], 1) << "5 keeps one";
  EXPECT_EQ(meter->meterRedAm, 0.0f) << "the meter stops at 0";
  for (sd::Text* t : texts) EXPECT_EQ(t->color, meter->starInactive);
}

TEST_F(Meters, StarsCollectionMeterRoundsHalvesToEvenAndEmptiesWhenFull) {
  sd::GameObject* o = Make("NewStars");
  sd::GameObject* bar = Make("Meter", o);
  auto* fill = bar->AddComponent<sd::Image>();
  sd::GameObject* pct = Make("Percent", o);
  sd::Text* pctText = AddText(pct);
  auto* meter = o->AddComponent<game::NewStarsMeter>();
  meter->meter = bar;
  meter->percent = pct;
  meter->Awake();
  EXPECT_EQ(pctText->text, "0%");

  manager->starsCollected = 1;
  manager->starsLimit = 8;
  // One of eight is 12.5 percent, which rounding halves up would turn into 13. The result is false
  // because the meter is not full.
  EXPECT_FALSE(meter->ShowMeter());
  EXPECT_EQ(pctText->text, "12%") << "12.5 rounds to the even 12";

  manager->starsCollected = 7;
  manager->starsLimit = 7;
  // The text and the bar are set from 7 of 7 and stay full, although the count behind them is back
  // at 0 when the call returns.
  EXPECT_TRUE(meter->ShowMeter());
  EXPECT_EQ(pctText->text, "100%");
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1.0f);
  EXPECT_EQ(manager->starsCollected, 0);
  EXPECT_EQ(sd::PlayerPrefs::GetInt("starsCollected"), 0) << "the emptied meter is what is saved";
}

}  // namespace
