/*
 * Steps a test world in fixed frames of 1/30 s and compares positions, scales and angles with
 * values worked out from the frame count. A test builds objects in the scene, starts tweens
 * through chained setters, steps the world and reads the transforms back, so the durations are
 * picked to fall on whole frames. Beyond the plain motion, the tests pin down how a tween ends
 * (running out, replacement, an explicit stop, removal of its object) and which of these endings
 * call on-complete.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/reflect/TypeRegistry.h"
#include "platform/tween/Tween.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// Hears on-complete messages by name.
struct TweenListener : Component {
  int arrived = 0;
  void Arrived() { ++arrived; }
  // Publishes Arrived under its name, which is what lets OnComplete("Arrived") reach it without
  // knowing the C++ type.
  static void Describe(TypeBuilder<TweenListener>& t) { SD_OPS(t, Arrived); }
};

struct TweenTest : ::testing::Test {
  void SetUp() override {
    // The registry outlives a single test while gtest builds a new fixture for each one, so the
    // type is registered just the first time.
    if (!TypeRegistry::Get().Find("TweenListener")) SD_REGISTER(TypeRegistry::Get(), TweenListener);
  }
  test::TestWorld w;
  GameObject* Make(const char* name, GameObject* parent = nullptr) { return w.scene().CreateObject(name, parent); }
};

// Difference of two angle readings, ignoring whole turns.
float AngleGap(float a, float b) { return std::fabs(math::DeltaAngle(a, b)); }

// Frame time is 1/30 s: 15 frames are half a second.
TEST_F(TweenTest, EasesMeetTheirEndPointsAndShapeTheMiddle) {
  struct Case {
    Ease ease;
    float atHalf;
  };
  const Case cases[] = {
      {Ease::Linear, 0.5f}, {Ease::EaseInSine, 1 - std::cos(kPi / 4)}, {Ease::EaseOutSine, std::sin(kPi / 4)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 0.5f), c.atHalf);
    EXPECT_FLOAT_EQ(EaseValue(c.ease, 1), 1);

    GameObject* o = Make("Mover");
    Tween::MoveTo(o, {30, 0, 0}).Time(1).Ease(c.ease);
    w.Frames(15);
    // With x = 30 * atHalf the halfway mark is 15 for linear, about 8.79 for ease-in sine and
    // about 21.21 for ease-out sine.
    EXPECT_NEAR(o->transform().position().x, 30 * c.atHalf, 1e-3);
    w.Frames(15);
    EXPECT_EQ(o->transform().position().x, 30.0f);  // lands exactly
    EXPECT_FALSE(Tween::IsRunning(o));
  }
}

TEST_F(TweenTest, PingPongRunsOutAndBackEachTimeWithoutEnd) {
  GameObject* o = Make("Arrow");
  bool completed = false;
  Tween::ScaleTo(o, {2, 2, 2}).Time(0.2f).Loop(Loop::PingPong).OnComplete([&] { completed = true; });
  // A leg of 0.2 s takes 6 frames, so samples 3 frames apart fall on the middle and the end of a
  // leg: 2 at frame 6, back to 1 at frame 12, 2 again at frame 18.
  const float expected[] = {1.5f, 2.0f, 1.5f, 1.0f, 1.5f, 2.0f};  // every 3 frames (0.1 s)
  for (float e : expected) {
    w.Frames(3);
    EXPECT_NEAR(o->transform().localScale().y, e, 1e-4);
  }
  // Another 50 legs. The tween must still be running after them, and no turning point may have
  // counted as a completion.
  w.Frames(300);
  EXPECT_TRUE(Tween::IsRunning(o, TweenKind::Scale));
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, PingPongWaitsItsDelayOnceOnly) {
  GameObject* o = Make("Bob");
  Tween::MoveTo(o).Y(20).Time(0.2f).Delay(0.1f).Loop(Loop::PingPong);
  w.Frames(3);
  EXPECT_NEAR(o->transform().position().y, 0, 1e-3);
  w.Frames(6);  // 0.2 s into the run
  EXPECT_NEAR(o->transform().position().y, 20, 1e-3);
  w.Frames(6);  // back at the start, no second delay
  EXPECT_NEAR(o->transform().position().y, 0, 1e-3);
  // If the delay were applied again, these 3 frames would be spent waiting and y would still be 0
  // instead of halfway to 20.
  w.Frames(3);
  EXPECT_NEAR(o->transform().position().y, 10, 1e-3);
}

TEST_F(TweenTest, OnCompleteByNameReachesEveryComponentWithTheOperationOnce) {
  GameObject* o = Make("Hand");
  GameObject* other = Make("Other");
  auto* a = o->AddComponent<TweenListener>();
  auto* b = o->AddComponent<TweenListener>();
  auto* c = other->AddComponent<TweenListener>();
  // 0.7 s are 21 frames, so after 20 the move is one frame short while the 3-frame scale has
  // finished. With no target given, the message goes to the components of the moved object.
  Tween::MoveTo(o, {1.234f, -5.5f, 7}).Time(0.7f).OnComplete("Arrived");
  Tween::ScaleTo(o, {3, 3, 3}).Time(0.1f).OnComplete("Arrived", other);
  w.Frames(20);
  EXPECT_EQ(a->arrived, 0);
  EXPECT_EQ(c->arrived, 1);  // the named target only
  w.Frames(1);
  EXPECT_EQ(o->transform().position(), Vec3(1.234f, -5.5f, 7));
  EXPECT_EQ(a->arrived, 1);
  EXPECT_EQ(b->arrived, 1);
  // A completion that repeated would show up in this extra second; the total stays at one call per
  // listener.
  w.Frames(30);
  EXPECT_EQ(a->arrived + b->arrived + c->arrived, 3);
}

TEST_F(TweenTest, OnCompleteWithoutReceiverWarns) {
  GameObject* o = Make("Lonely");
  Tween::MoveTo(o, {1, 0, 0}).Time(0).OnComplete("Nobody");
  w.Frames(1);
  EXPECT_TRUE(w.Logged("tween on-complete: no component of Lonely has operation \"Nobody\""));
}

TEST_F(TweenTest, NewTweenOfTheSameKindReplacesTheRunningOne) {
  GameObject* o = Make("Mover");
  bool firstDone = false;
  Tween::MoveTo(o, {30, 0, 0}).Time(1).OnComplete([&] { firstDone = true; });
  Tween::ScaleTo(o, {2, 2, 2}).Time(1);
  w.Frames(15);
  // Drives y alone and takes over at frame 15 of the first move, when x has reached 30 * 0.5 = 15.
  // The replaced move loses its callback along with its motion.
  Tween::MoveTo(o).Y(10).Time(0.5f);
  w.Frames(30);
  EXPECT_FALSE(firstDone);
  EXPECT_NEAR(o->transform().position().x, 15, 1e-3);  // x stopped where the first left it
  EXPECT_EQ(o->transform().position().y, 10.0f);
  EXPECT_EQ(o->transform().localScale(), Vec3(2));  // another kind runs on
}

TEST_F(TweenTest, OnCompleteMayStartTheNextTweenOfTheSameKind) {
  GameObject* o = Make("Shuttle");
  // The callback starts a move on the same object while the finished one is being wound up, so
  // clearing away the old tween must not take its successor along. After frame 3 x is at 10 and a
  // move is running again.
  Tween::MoveTo(o, {10, 0, 0}).Time(0.1f).OnComplete([&] { Tween::MoveTo(o, {0, 0, 0}).Time(0.1f); });
  w.Frames(3);
  EXPECT_EQ(o->transform().position().x, 10.0f);
  EXPECT_TRUE(Tween::IsRunning(o, TweenKind::Move));
  w.Frames(3);
  EXPECT_EQ(o->transform().position().x, 0.0f);
}

TEST_F(TweenTest, RotationTakesTheShorterWayFromThePresentReading) {
  struct Case {
    float startZ, targetZ, halfZ, endZ;
  };
  // halfZ is the start plus half the shorter turn. From 90 to 300 it is 210 forward or 150 back,
  // so the needle passes 90 - 75 = 15 and ends at -60, which reads as 300.
  const Case cases[] = {
      {0, -149, 360 - 74.5f, 211},  // turns negative, not the long way through 105
      {211, -149, 211, 211},        // already there: no turn
      {350, 10, 0, 10},             // through 0
      {90, 300, 15, 300},           // 90 -> -60 the short way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startZ);
    GameObject* needle = Make("Needle");
    needle->transform().SetLocalEulerAngles({0, 0, c.startZ});
    Tween::RotateTo(needle, {0, 0, c.targetZ}).Local().Time(1);
    w.Frames(15);
    EXPECT_LT(AngleGap(needle->transform().localEulerAngles().z, c.halfZ), 0.05f);
    w.Frames(15);
    EXPECT_LT(AngleGap(needle->transform().localEulerAngles().z, c.endZ), 0.01f);
  }
}

TEST_F(TweenTest, RestartedRotationEndsAtTheSameTarget) {
  GameObject* parent = Make("Gauge");
  parent->transform().SetEulerAngles({0, 0, 30});
  GameObject* needle = Make("Needle", parent);
  for (int press = 0; press < 3; ++press) {
    // Each restart begins from the angle reached so far, 40 frames into a 150-frame turn. The
    // parent is turned by 30, so a target taken as a world angle would leave the local reading at
    // 181 instead of 211.
    Tween::RotateTo(needle, {0, 0, -149}).Local().Time(5);
    w.Frames(40);
  }
  w.Seconds(5);
  EXPECT_LT(AngleGap(needle->transform().localEulerAngles().z, 211), 0.01f);
}

TEST_F(TweenTest, OnlyTheGivenAxesAreDrivenInTheGivenSpace) {
  GameObject* parent = Make("Panel");
  parent->transform().SetPosition({100, 200, 0});
  GameObject* gauge = Make("Gauge", parent);
  gauge->transform().SetLocalPosition({5, 6, 7});
  // The 21 frames of this move are split around an outside change to x and z. A tween that wrote
  // back the whole vector from its start values would undo that change.
  Tween::MoveTo(gauge).Local().Y(1500).Time(0.7f);
  w.Frames(10);
  gauge->transform().SetLocalPosition({-40, gauge->transform().localPosition().y, 9});  // someone else moves x, z
  w.Frames(11);
  EXPECT_EQ(gauge->transform().localPosition(), Vec3(-40, 1500, 9));
  Tween::MoveTo(gauge).Local().Y(1500).Time(0.7f);  // a second move off stays put
  w.Frames(21);
  EXPECT_EQ(gauge->transform().localPosition().y, 1500.0f);

  Tween::MoveTo(gauge, {0, 0, 0}).Time(0.1f);  // world space by default
  w.Frames(3);
  EXPECT_EQ(gauge->transform().position(), Vec3(0));
  EXPECT_EQ(gauge->transform().localPosition(), Vec3(-100, -200, 0));
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  GameObject* o = Make("Late");
  Tween::MoveTo(o).X(10).Delay(0.5f).Time(0.5f);
  w.Frames(5);
  o->transform().SetPosition({6, 0, 0});
  w.Frames(10);  // the delay has just ended
  EXPECT_FLOAT_EQ(o->transform().position().x, 6);
  w.Frames(6);  // 0.2 s of 0.5 s from 6 towards 10
  // 6 of 15 frames is 0.4 of the way, giving 7.6. A start value read when the tween was created
  // would give 10 * 0.4 = 4.
  EXPECT_NEAR(o->transform().position().x, 6 + 4 * 0.4f, 1e-3);
}

TEST_F(TweenTest, ValueTweenReportsEachStepAndEndsExactly) {
  std::vector<float> seen;
  bool done = false;
  Tween::Value(0, 1, 0.1f, [&](float v) { seen.push_back(v); }).OnComplete([&] { done = true; });
  // The run lasts 3 frames; the two extra ones show that nothing is reported after the final 1.
  w.Frames(5);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 1 / 3.0f, 1e-4);
  EXPECT_EQ(seen[2], 1.0f);
  EXPECT_TRUE(done);
  EXPECT_EQ(Tween::Count(), 0);
}

TEST_F(TweenTest, StopEndsTweensWhereTheyAreWithoutOnComplete) {
  GameObject* o = Make("Stopped");
  GameObject* keep = Make("Kept");
  int completes = 0;
  Tween::MoveTo(o, {30, 0, 0}).Time(1).OnComplete([&] { ++completes; });
  Tween::ScaleTo(o, {2, 2, 2}).Time(1).OnComplete([&] { ++completes; });
  // Bound to o, so Stop(o) has to end it together with the move and the scale.
  Tween::Value(o, 0, 1, 1, [](float) {}).OnComplete([&] { ++completes; });
  Tween::MoveTo(keep, {1, 0, 0}).Time(1);
  w.Frames(15);
  Tween::Stop(o);
  EXPECT_FALSE(Tween::IsRunning(o));
  EXPECT_TRUE(Tween::IsRunning(keep));
  w.Frames(30);
  EXPECT_EQ(completes, 0);
  EXPECT_NEAR(o->transform().position().x, 15, 1e-3);

  Tween::Value(0, 1, 1, [](float) {});
  Tween::MoveTo(keep, {2, 0, 0}).Time(1);
  Tween::StopAll();
  EXPECT_EQ(Tween::Count(), 0);

  Tween::Stop(nullptr);  // ignored
  EXPECT_FALSE(Tween::IsRunning(nullptr));
  EXPECT_THROW(Tween::MoveTo(nullptr), NullReferenceError);
}

TEST_F(TweenTest, TweensEndWhenTheirObjectIsRemoved) {
  GameObject* level = Make("Level");
  GameObject* child = Make("Cell", level);
  bool ran = false;
  Tween mover = Tween::MoveTo(child, {5, 0, 0}).Time(0.5f).OnComplete([&] { ran = true; });
  Tween::Value(level, 0, 1, 0.5f, [&](float) { ran = true; });
  w.Frames(2);
  // The value tween has already set the flag during the first two frames. Clearing it makes the
  // last check speak for the time after the removal alone.
  ran = false;
  Destroy(level);
  EXPECT_FALSE(mover.running());  // at once, not at the end of the frame
  EXPECT_EQ(Tween::Count(), 0);
  mover.Time(9).X(1);  // a dead handle ignores its setters
  w.Frames(30);
  EXPECT_FALSE(ran);
}

TEST_F(TweenTest, TweensPauseWhileTheirObjectIsInactive) {
  GameObject* screen = Make("Screen");
  GameObject* icon = Make("Icon", screen);
  Tween::MoveTo(icon, {30, 0, 0}).Time(1).Delay(0.1f);
  // 3 frames of delay and 15 of 30 frames of motion put x at 15. The tween sits on the child but
  // the parent is switched off, and the 60 frames that follow would be more than enough to finish
  // it if it did not pause.
  w.Frames(3 + 15);
  screen->SetActive(false);
  w.Frames(60);
  EXPECT_NEAR(icon->transform().position().x, 15, 1e-3);
  EXPECT_TRUE(Tween::IsRunning(icon));
  screen->SetActive(true);
  w.Frames(15);
  EXPECT_EQ(icon->transform().position().x, 30.0f);
}

}  // namespace
