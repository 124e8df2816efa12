// The colour choice panel of the HUD: which presses and releases of a colour
// button act, in each control scheme, and the button controller's reset.
#include <gtest/gtest.h>

#include "core/ColorPicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/RectTransform.h"
#include "scenario/LoopScenarioGame.h"
#include "ui/ButtonController.h"

using loop_test::LoopGame;

namespace {

// Borrowed pointers into the scene, usable only while the LoopGame they came from is alive.
struct Panel {
  game::ColorPicker* picker;
  sd::GameObject* button;  // the red button's own object
  game::ButtonController* controller;
};

// Activates the panel directly instead of playing up to it. The controller sits on the "Red"
// object, while the pressed button is that object's child.
Panel OpenPanel(LoopGame& g) {
  sd::GameObject* panel = g.w().scene().Find("Canvas")->Find("HUD/ColorPanel");
  panel->SetActive(true);
  sd::GameObject* red = panel->Find("Red");
  return {panel->GetComponent<game::ColorPicker>(), red->Find("Button"), red->GetComponent<game::ButtonController>()};
}

// The table covers both gate states, control types 0 to 2, and press and release, twelve cases in
// all. A press acts only with allowShot set and control type 1; a release acts under all three
// types as long as allowShot is set.
TEST(ColorPanel, PressesActInTheColourSchemeReleasesWheneverInputIsOpen) {
  struct Case {
    bool allowShot;
    int controlType;
    bool release;
    bool acts;
  };
  const Case cases[] = {
      {false, 0, false, false}, {false, 1, false, false}, {false, 2, false, false}, {true, 0, false, false},
      {true, 1, false, true},   {true, 2, false, false},  {false, 0, true, false},  {false, 1, true, false},
      {false, 2, true, false},  {true, 0, true, true},    {true, 1, true, true},    {true, 2, true, true},
  };
  LoopGame g;
  g.PlayFirstLevel();
  Panel p = OpenPanel(g);
  ASSERT_EQ(p.picker->allButtons.size(), 4u);
  EXPECT_EQ(p.picker->allButtons[0].get(), p.controller);
  game::Manager& m = g.manager();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "allowShot " << c.allowShot << " controlType " << c.controlType
                                    << (c.release ? " release" : " press"));
    // An acting case leaves the button not interactable, and an acting release also turns the
    // trigger off, so each case must start from a reset controller. The sound count keeps growing
    // over the whole game, hence the baseline taken next.
    p.controller->Reset();
    const int sounds = g.Count("sound", "name", "ColorChoose");
    m.allowShot = c.allowShot;
    m.controlType = c.controlType;
    if (c.release)
      p.picker->ButtonUnClicked(p.button);
    else
      p.picker->ButtonClicked(p.button);
    g.w().Seconds(0.2);  // the sound has ended before the next case
    EXPECT_EQ(p.button->GetComponent<sd::Button>()->interactable, !c.acts);
    EXPECT_EQ(g.Count("sound", "name", "ColorChoose"), sounds + (c.acts ? 1 : 0));
    EXPECT_EQ(p.controller->eventTrigger->enabled(), !(c.acts && c.release)) << "only a release stops the listening";
    EXPECT_TRUE(p.button->activeInHierarchy()) << "the button stays visible";
  }
}

// Goes through real pointer input instead of calling the picker. Control type 1 is set before play
// so that the press acts as well as the release.
TEST(ColorPanel, PointerPressAndReleaseOnAButtonAndItsReset) {
  LoopGame g;
  g.manager().controlType = 1;
  g.PlayFirstLevel();
  Panel p = OpenPanel(g);
  g.w().Frames(1);
  const sd::Vec2 at = sd::RectTransform::ScreenRectOf(*p.button).center();
  g.w().Down(at);
  g.w().Seconds(0.2);  // held longer than the sound
  // The press has already made the button not interactable, yet the release below still acts
  // because the event trigger stays enabled until then. That gives one sound for each, two in
  // total.
  EXPECT_FALSE(p.button->GetComponent<sd::Button>()->interactable);
  g.w().Up(at);
  g.w().Seconds(0.2);
  EXPECT_EQ(g.Count("sound", "name", "ColorChoose"), 2);
  EXPECT_FALSE(p.controller->eventTrigger->enabled());
  // Nothing answers any more until the controller is reset.
  g.w().Down(at);
  g.w().Frames(1);
  g.w().Up(at);
  g.w().Frames(1);
  EXPECT_EQ(g.Count("sound", "name", "ColorChoose"), 2);

  // The object is hidden first to show that Reset brings back all three: the active object, the
  // interactable button and the listening trigger.
  p.controller->gameObject().SetActive(false);
  p.controller->Reset();
  EXPECT_TRUE(p.controller->gameObject().activeSelf());
  EXPECT_TRUE(p.button->GetComponent<sd::Button>()->interactable);
  EXPECT_TRUE(p.controller->eventTrigger->enabled());
  p.controller->DisableButton();
  EXPECT_FALSE(p.controller->eventTrigger->enabled());
  EXPECT_TRUE(p.button->GetComponent<sd::Button>()->interactable) << "disabling leaves the button as it is";
}

// The stray button hangs directly under the picker with no ButtonController above it. Both
// releases still play the sound and the button ends up not interactable, but only the first one
// adds a warning.
TEST(ColorPanel, AButtonOutsideAControllerDoesTheRestAndWarnsOnce) {
  LoopGame g;
  g.PlayFirstLevel();
  Panel p = OpenPanel(g);
  sd::GameObject* stray = g.w().scene().CreateObject("Stray", &p.picker->gameObject());
  stray->AddComponent<sd::Button>();
  // Warnings logged while the game started are counted here, so the final check sees only those
  // the stray button caused.
  const size_t warnings = g.w().trace.Of("log", "level", "warning").size();
  p.picker->ButtonUnClicked(stray);
  g.w().Seconds(0.2);
  p.picker->ButtonUnClicked(stray);
  g.w().Frames(1);
  EXPECT_FALSE(stray->GetComponent<sd::Button>()->interactable);
  EXPECT_EQ(g.Count("sound", "name", "ColorChoose"), 2);
  EXPECT_EQ(g.w().trace.Of("log", "level", "warning").size(), warnings + 1);
}

}  // namespace
