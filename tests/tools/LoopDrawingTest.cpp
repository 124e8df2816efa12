// Loop drawing in a level: the drawing pad on the scene's drag pad, the start
// point of the level in play and its closing capsule, on a level with a
// drawing board (tests/tools/fixtures/levels/draw_test.json).
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "core/Globals.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "scenario/LoopScenarioGame.h"
#include "tools/DragDirCreateCopy.h"
#include "tools/ObjController.h"
#include "ui/HandController.h"

using loop_test::LoopGame;

namespace {

// Starts the first level of the drawing fixture for each test and drives the pad with pointer
// samples. Down, Move and Up each queue one sample and run one frame, so its effects can be
// checked right after the call. The counting helpers read the whole trace, so their numbers add up
// over a test.
class LoopDrawing : public ::testing::Test {
 protected:
  LoopDrawing() : g(loop_test::LoopOptions{{}, "levels/draw_test.json", "tools/fixtures/levels"}) {
    g.PlayFirstLevel();
    // The loop sound is started by hand so that a test can see the closing stop it.
    if (game::AudioManager* audio = game::Audio()) audio->PlayLoop("LaserCutLoop");
  }

  LoopGame g;
  // Bound from g, so it has to be declared after it.
  game::Manager& m = g.manager();

  game::DragDirCreateCopy& pad() { return *g.w().scene().Find("DragPad")->GetComponent<game::DragDirCreateCopy>(); }
  // Looked up through levelObject on each call, because a rebuild replaces the level and a kept
  // reference would be left dangling.
  sd::GameObject& startPoint() { return *g.levelManager().levelObject->Find("StartPoint"); }
  game::ObjController& controller() { return *startPoint().GetComponent<game::ObjController>(); }
  sd::GameObject& tip() { return *startPoint().Find("Anchor"); }
  // The screen point of a point on the board (z 299.75, its front face).
  sd::Vec2 On(float x, float y, float z = 299.75f) {
    // Tests name points in world units and the camera turns them into pointer positions; the cast
    // drops the depth.
    return sd::Vec2(sd::Camera::main()->WorldToScreenPoint({x, y, z}));
  }
  void Down(sd::Vec2 p) {
    g.w().Down(p);
    g.w().Frames(1);
  }
  void Move(sd::Vec2 p) {
    g.w().Move(p);
    g.w().Frames(1);
  }
  void Up(sd::Vec2 p) {
    g.w().Up(p);
    g.w().Frames(1);
  }
  // The space at the end is part of the logged text, and the match is exact.
  int Closings() const { return g.Count("log", "text", "Setting LOOP COMPLETE "); }
  bool LoggedStart(std::string_view prefix) {
    for (const std::string& text : g.w().Logs())
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  int Haptics() const { return g.Count("haptic", "type", "light"); }
};

// Three presses in turn: one off the board, one too far away, and one off the board that is then
// dragged onto it.
TEST_F(LoopDrawing, OnlyTheBoardWithinReachStartsALoopAtThePressPoint) {
  // Off the board (the track below) and on the board beyond 2000: nothing.
  Down({540, 300});
  // The press opens drawing even though it hit nothing, which is what lets a later drag set the
  // anchor.
  EXPECT_TRUE(pad().allowDraw);
  EXPECT_FALSE(pad().hasAnchor);
  Up({540, 300});
  Down(On(500, 40, 2299.75f));
  EXPECT_FALSE(pad().hasAnchor) << "a surface more than 2000 away";
  Up(On(500, 40, 2299.75f));
  EXPECT_FALSE(LoggedStart("Set anchor "));
  EXPECT_EQ(Haptics(), 0);

  // A press off the board starts the loop where the drag first reaches it.
  Down({540, 300});
  // This first sample on the board sets the anchor at (3, 30). It is not counted as a drawing
  // move, so the haptic count is still 0 below.
  Move(On(3, 30));
  ASSERT_TRUE(pad().hasAnchor);
  const sd::Vec3 at = startPoint().transform().position();
  EXPECT_NEAR(at.x, 3, 0.05f);
  EXPECT_NEAR(at.y, 30, 0.05f);
  EXPECT_FLOAT_EQ(at.z, 299) << "the start point keeps its depth";
  EXPECT_TRUE(LoggedStart("Set anchor (3.00, 30.00, 299.00)"));
  EXPECT_EQ(pad().currentAnchor.get(), &tip());
  EXPECT_NEAR(tip().transform().localPosition().y, 0.5f, 1e-4) << "the tip starts at its rest place";
  EXPECT_TRUE(controller().isAnchored);
  EXPECT_TRUE(controller().baseHigh->activeSelf());
  EXPECT_TRUE(controller().cutPs->isPlaying());
  EXPECT_EQ(m.currentLeadBall.get(), controller().leadBall.get());
  EXPECT_EQ(controller().leadBall->parent(), &tip()) << "the lead ball rides on the tip";
  EXPECT_EQ(Haptics(), 0) << "anchoring gives no haptic";

  // Every later sample moves the tip in the board's plane at the start
  // point's depth and ticks one light haptic.
  Move(On(8, 33));
  // Three samples after the anchoring give the three haptics expected below.
  Move(On(10, 30));
  Move(On(8, 27));
  EXPECT_NEAR(tip().transform().position().x, 8, 0.05f);
  EXPECT_NEAR(tip().transform().position().y, 27, 0.05f);
  EXPECT_FLOAT_EQ(tip().transform().position().z, 299);
  EXPECT_EQ(Haptics(), 3);

  sd::PlayerPrefs::SetInt("vibe", 0);
  Move(On(6, 26));
  // The count is cumulative, so staying at 3 means the last move added none.
  EXPECT_EQ(Haptics(), 3) << "no haptics with \"vibe\" 0";
  EXPECT_EQ(Closings(), 0);
}

// Covers a press that never leaves the capsule, a full loop, and a second loop after the pad is
// opened again.
TEST_F(LoopDrawing, ALeaveAndAReturnWithinAPressCloseTheLoopOnce) {
  // Pressing and releasing without leaving the capsule never closes.
  Down(On(0, 40));
  // About 0.36 units from the press point, which is still inside the capsule.
  Move(On(0.3f, 40.2f));
  Up(On(0.3f, 40.2f));
  EXPECT_EQ(Closings(), 0);
  EXPECT_FALSE(m.loopComplete);

  // The path goes out to x 10 and round below the start; nothing may close until the sample at
  // (0.2, 40) comes back into the capsule.
  Down(On(0, 40));
  Move(On(6, 44));
  Move(On(10, 40));
  Move(On(6, 36));
  EXPECT_EQ(Closings(), 0);
  // The hand has to be visible before the closing, or the check that it gets hidden would prove
  // nothing.
  game::HandController& hand = *g.levelManager().handController;
  ASSERT_TRUE(hand.handAni->activeSelf()) << "the first games show the tutorial hand";
  Move(On(0.2f, 40));
  ASSERT_EQ(Closings(), 1);
  EXPECT_FALSE(hand.handAni->activeSelf()) << "the closing hides the tutorial hand";
  EXPECT_TRUE(m.loopComplete);
  EXPECT_TRUE(g.w().Logged("LoopComplete ---- StartPoint StartPoint"));
  EXPECT_FALSE(game::Audio()->IsPlaying("LaserCutLoop"));
  EXPECT_FALSE(controller().cutPs->isPlaying());
  EXPECT_TRUE(controller().dotHigh->activeSelf()) << "the markers stay lit";
  EXPECT_FALSE(g.levelManager().dragImage->raycastTarget) << "the pad stops catching presses";
  EXPECT_GE(tip().GetComponent<sd::TrailRenderer>()->positionCount(), 4);

  // Moving about inside the capsule closes nothing more.
  Move(On(0.4f, 40.3f));
  Move(On(0, 40.1f));
  EXPECT_EQ(Closings(), 1);
  Up(On(0, 40.1f));
  EXPECT_FALSE(m.loopComplete) << "cleared when the finger is lifted";
  EXPECT_FALSE(pad().allowDraw);

  // Once the pad listens again, a new press starts a new loop: the tip goes
  // back to its rest place and must leave again before a return counts.
  g.levelManager().EnterStartTrigger();
  Down(On(-10, 30));
  EXPECT_NEAR(tip().transform().localPosition().y, 0.5f, 1e-4);
  // A short move inside the new capsule leaves the total at 1, which shows that the leave from the
  // first loop is not carried over.
  Move(On(-9.8f, 30.2f));
  EXPECT_EQ(Closings(), 1);
  Move(On(-4, 30));
  Move(On(-10, 24));
  Move(On(-10.1f, 30));
  // One closing from each of the two loops.
  EXPECT_EQ(Closings(), 2);
  Up(On(-10.1f, 30));
}

// The pad remembers the start point it last drew with, so after a rebuild it has to find the one
// in the new level.
TEST_F(LoopDrawing, ThePadDrawsInTheLevelInPlayAfterARebuild) {
  Down(On(0, 40));
  Up(On(0, 40));
  // Checked for null here and not used after the rebuild, when the object it points to is gone.
  game::ObjController* first = pad().objController.get();
  ASSERT_TRUE(first);

  g.levelManager().SetupInstant();
  g.w().Frames(2);
  EXPECT_FALSE(pad().objController) << "the old start point went with its level";
  // Drawing needs allowShot; with it false a press leaves allowDraw off, as the hand mode test
  // shows.
  m.allowShot = true;
  Down(On(0, 40));
  ASSERT_TRUE(pad().hasAnchor);
  // controller() searches the level again, so this compares the pad with the new start point and
  // not the old one.
  EXPECT_EQ(pad().objController.get(), &controller());
  EXPECT_EQ(pad().currentAnchor.get(), &tip());
  Move(On(6, 40));
  Move(On(0.1f, 40));
  EXPECT_EQ(Closings(), 1);
  Up(On(0.1f, 40));
}

// Follows the cursor and the hand sprite separately: the cursor hides at the press, while the
// sprite waits for the anchor.
TEST_F(LoopDrawing, HandModeShowsTheHandWhileDrawingAndShrinksItAway) {
  m.showHand = true;
  // The hand sprite sits on the tip's first child, so the order of the tip's children matters
  // here.
  sd::SpriteRenderer& hand = *tip().GetChild(0)->GetComponent<sd::SpriteRenderer>();
  Down({540, 300});
  EXPECT_FALSE(sd::Cursor::visible());
  EXPECT_FALSE(hand.enabled()) << "shown from the first anchoring on";
  Move(On(0, 40));
  EXPECT_TRUE(hand.enabled());
  EXPECT_EQ(hand.transform().localScale(), sd::Vec3(2));
  Up(On(0, 40));
  EXPECT_TRUE(sd::Cursor::visible());
  // The shrinking has already begun in the frame of the release; 0.15 s later the sprite is off
  // and back at scale 2, ready for the next drawing.
  EXPECT_LT(hand.transform().localScale().x, 2);
  g.w().Seconds(0.15);
  EXPECT_FALSE(hand.enabled());
  EXPECT_EQ(hand.transform().localScale(), sd::Vec3(2)) << "its scale restored";

  // With input closed the press still hides the cursor, and the release
  // brings it back.
  m.allowShot = false;
  Down(On(0, 40));
  EXPECT_FALSE(sd::Cursor::visible());
  EXPECT_FALSE(pad().allowDraw);
  Up(On(0, 40));
  EXPECT_TRUE(sd::Cursor::visible());
}

// Calls the trigger handlers directly, without physics, so that the order of leaves and entries is
// exact.
TEST_F(LoopDrawing, OnlyTheTipReturningAfterALeaveCloses) {
  game::TriggerCaps& caps = *startPoint().Find("Caps/Capsule")->GetComponent<game::TriggerCaps>();
  sd::GameObject* other = g.w().scene().CreateObject("Other");
  sd::Collider& otherCol = *other->AddComponent<sd::SphereCollider>();
  sd::Collider& tipCol = *tip().GetComponent<sd::Collider>();
  caps.OnTriggerEnter(tipCol);
  EXPECT_EQ(Closings(), 0) << "nothing has left yet";
  caps.OnTriggerExit(otherCol);  // any leave arms the capsule
  caps.OnTriggerEnter(otherCol);
  EXPECT_EQ(Closings(), 0) << "only the tip closes";
  caps.OnTriggerEnter(tipCol);
  EXPECT_EQ(Closings(), 1);
  caps.OnTriggerEnter(tipCol);
  EXPECT_EQ(Closings(), 1) << "no second closing without a leave in between";
  // The tip entered at creation and in three calls here, which makes 4. The entry of the other
  // collider is not counted.
  EXPECT_EQ(caps.triggerCount, 3 + 1) << "counts every entry of the tip (the first at creation)";
}

// The first two SetAnchor calls have everything they need and show the material being reused; the
// last two run without lead ball and colours and must still anchor.
TEST_F(LoopDrawing, MissingLeadBallAndTrailColoursAreSkippedWithAWarning) {
  game::ObjController& ctl = controller();
  ctl.SetAnchor(true, {0, 40, 299});
  sd::TrailRenderer& trail = *tip().GetComponent<sd::TrailRenderer>();
  // Kept as a bare address to tell whether later calls reuse the same material or make another.
  const sd::Material* made = trail.sharedMaterial().get();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->shader().name, "Sprites/Default");
  EXPECT_EQ(trail.startColor(), game::Globals::instance->trailColors[0]);
  ctl.SetAnchor(true, {0, 40, 299});
  EXPECT_EQ(trail.sharedMaterial().get(), made) << "made once per start point";
  EXPECT_EQ(ctl.trCutting->sharedMaterial().get(), made);
  game::Globals::instance->trailColors.clear();
  // Both the controller's own reference and the manager's current one are cleared, so neither can
  // supply a ball.
  ctl.leadBall = nullptr;
  m.currentLeadBall = nullptr;
  EXPECT_EQ(ctl.SetAnchor(true, {0, 40, 299}), &tip());
  // A negative index is tried as well, while the colour list is still empty.
  ctl.pathColor = -2;
  ctl.SetAnchor(true, {0, 40, 299});
  int warnings = 0;
  for (const auto* r : g.w().trace.Of("log", "level", "warning")) {
    const std::string text = loop_test::Str(*r, "text");
    // Warnings from other sources are left out by their prefix; the four that remain come from the
    // whole test, including the two calls with parts missing.
    if (text.rfind("ObjController:", 0) == 0) ++warnings;
  }
  EXPECT_EQ(warnings, 4);
  EXPECT_TRUE(ctl.isAnchored);
}

}  // namespace
