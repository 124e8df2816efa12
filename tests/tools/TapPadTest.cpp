// The tap pad on the scene's drag pad: the press signal to the level director
// (the idle engine loop once per level, the start gauge on every press) and,
// in the tap scheme, the one tap per level that grades the colour meter.
#include <gtest/gtest.h>

#include "core/GameController.h"
#include "core/NewPickerController.h"
#include "platform/ui/Input.h"
#include "scenario/LoopScenarioGame.h"
#include "tools/DragDir.h"

using loop_test::LoopGame;

namespace {

constexpr sd::Vec2 kPad{540, 1000};

game::DragDir& Pad(LoopGame& g) { return *g.w().scene().Find("DragPad")->GetComponent<game::DragDir>(); }

TEST(TapPad, TapQuartersOfTheColourMeter) {
  struct Case {
    float colorPercent;
    int tapReg;  // -1: left as it was
  };
  LoopGame g;
  g.PlayFirstLevel();
  game::Manager& m = g.manager();
  m.controlType = 2;
  for (const Case c : {Case{0, 4}, Case{0.249f, 4}, Case{0.25f, 3}, Case{0.5f, 2}, Case{0.74f, 2}, Case{0.75f, 1},
                       Case{1, 1}, Case{1.01f, -1}, Case{-0.3f, 4}}) {
    SCOPED_TRACE(c.colorPercent);
    m.allowShot = true;
    m.regTap = false;
    m.tapReg = 9;
    m.colorPercent = c.colorPercent;
    Pad(g).OnPointerDown({});
    EXPECT_EQ(m.tapReg, c.tapReg < 0 ? 9 : c.tapReg);
    EXPECT_FLOAT_EQ(m.lockedColorPercent, 1 - c.colorPercent);
    EXPECT_TRUE(m.regTap);
    EXPECT_FALSE(m.allowShot) << "one tap per level";
  }
}

TEST(TapPad, TapSchemeTakesOneTapPerLevelAndSetupForgetsIt) {
  LoopGame g;
  g.manager().controlType = 2;
  g.PlayFirstLevel();
  game::Manager& m = g.manager();
  ASSERT_TRUE(m.allowShot);
  ASSERT_FALSE(m.isSearching) << "the tap scheme opens the pad without searching";
  m.colorPercent = 0.6f;
  g.w().Down(kPad);
  g.w().Frames(1);
  EXPECT_EQ(m.tapReg, 2);
  EXPECT_TRUE(m.regTap);
  EXPECT_TRUE(m.isSearching);
  EXPECT_FALSE(m.allowShot);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), 1);
  EXPECT_FALSE(g.levelManager().firstPress);

  // Every later press and release is ignored.
  m.colorPercent = 0.1f;
  g.w().Up(kPad);
  g.w().Frames(1);
  g.w().Down(kPad);
  g.w().Frames(1);
  g.w().Up(kPad);
  g.w().Frames(1);
  EXPECT_EQ(m.tapReg, 2);
  EXPECT_FLOAT_EQ(m.lockedColorPercent, 0.4f);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), 1);

  // The next setup clears the tap, so the HUD's colour flashing runs again.
  g.levelManager().SetupInstant();
  g.w().Frames(2);
  EXPECT_FALSE(m.regTap);
  EXPECT_EQ(m.tapReg, 0);
  EXPECT_EQ(m.lockedColorPercent, 0);
  EXPECT_TRUE(g.levelManager().firstPress);
}

TEST(TapPad, EveryPressTurnsTheGaugeAndOnlyTheFirstStartsTheEngineLoop) {
  LoopGame g;
  g.PlayFirstLevel();
  game::Manager& m = g.manager();
  EXPECT_EQ(g.w().scene().Find("GameController")->GetComponent<game::GameController>()->dragDir.get(), &Pad(g));
  sd::GameObject* needle = g.levelManager().newPicker->circle.get();
  const float rest = needle->transform().localEulerAngles().z;

  g.w().Down(kPad);
  g.w().Frames(1);
  EXPECT_TRUE(m.allowShot) << "outside the tap scheme input stays open";
  EXPECT_FALSE(m.regTap);
  EXPECT_EQ(m.tapReg, 0);
  g.w().Up(kPad);
  g.w().Seconds(2);
  const float turned = needle->transform().localEulerAngles().z;
  EXPECT_NE(turned, rest);
  g.w().Down(kPad);
  g.w().Frames(1);
  g.w().Up(kPad);
  // Five seconds after the first press the needle is still on its way: the
  // second press started its turn again.
  g.w().Seconds(3.2);
  EXPECT_GT(std::fabs(needle->transform().localEulerAngles().z - (360 - 149)), 1.0f);
  g.w().Seconds(2.5);
  EXPECT_NEAR(needle->transform().localEulerAngles().z, 360 - 149, 1e-3);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), 1);

  // The next level's first press starts the loop again.
  g.levelManager().SetupInstant();
  g.w().Frames(2);
  m.allowShot = true;
  g.w().Down(kPad);
  g.w().Frames(1);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), 2);
}

TEST(TapPad, HandModeHidesTheCursorOnPressAndClosedInputIgnoresThePad) {
  LoopGame g;
  g.PlayFirstLevel();
  game::Manager& m = g.manager();
  m.showHand = true;
  g.w().Down(kPad);
  g.w().Frames(1);
  EXPECT_FALSE(sd::Cursor::visible());
  g.w().Up(kPad);
  g.w().Frames(1);
  EXPECT_TRUE(sd::Cursor::visible()) << "the release brings it back";

  m.allowShot = false;
  m.isSearching = false;
  const int idle = g.Count("sound", "name", "IdleRev");
  g.w().Down(kPad);
  g.w().Frames(1);
  EXPECT_FALSE(m.isSearching);
  EXPECT_EQ(g.Count("sound", "name", "IdleRev"), idle);
  g.w().Up(kPad);
  g.w().Frames(1);
}

}  // namespace
