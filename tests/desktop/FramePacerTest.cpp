#include <gtest/gtest.h>

#include "platform/sdl/FramePacer.h"

namespace sd {
namespace {

constexpr double kFrame = 1.0 / 30.0;

TEST(FramePacer, WaitsOutTheRestOfEachFrame) {
  FramePacer p;
  double now = 100.0;
  EXPECT_NEAR(p.EndFrame(now, kFrame), kFrame, 1e-9);
  now += kFrame + 0.010;  // the next frame took 10 ms of work
  EXPECT_NEAR(p.EndFrame(now, kFrame), kFrame - 0.010, 1e-9);
  EXPECT_EQ(p.slowFrames(), 0);
}

TEST(FramePacer, CatchesUpASmallDelayWithoutLosingRate) {
  FramePacer p;
  double now = 0;
  double slept = p.EndFrame(now, kFrame);
  now += slept;
  // One frame takes one and a half frame times: the next starts at once,
  // and the one after that is back on the original beat.
  now += 1.5 * kFrame;
  EXPECT_EQ(p.EndFrame(now, kFrame), 0);
  now += 0.1 * kFrame;
  EXPECT_NEAR(now + p.EndFrame(now, kFrame), 3 * kFrame, 1e-9);
  EXPECT_EQ(p.slowFrames(), 0);
}

TEST(FramePacer, AStallSlowsTheGameInsteadOfRushingFrames) {
  FramePacer p;
  double now = 0;
  now += p.EndFrame(now, kFrame);
  now += 10 * kFrame;  // a stall (window dragged, machine busy)
  EXPECT_EQ(p.EndFrame(now, kFrame), 0);
  EXPECT_EQ(p.slowFrames(), 1);
  // The following frames are paced from the stall, not crammed in to make up for it.
  EXPECT_NEAR(p.EndFrame(now, kFrame), kFrame, 1e-9);
  EXPECT_NEAR(p.EndFrame(now + kFrame, kFrame), kFrame, 1e-9);
}

TEST(FramePacer, FollowsAChangedFrameRate) {
  FramePacer p;
  EXPECT_NEAR(p.EndFrame(0, 1.0 / 60), 1.0 / 60, 1e-9);
  EXPECT_NEAR(p.EndFrame(1.0 / 60, 1.0 / 30), 1.0 / 30, 1e-9);
  FramePacer fresh;
  EXPECT_NEAR(fresh.EndFrame(0, 0), 1.0 / 30, 1e-9) << "a frame time of 0 means the default rate";
}

}  // namespace
}  // namespace sd
