#include <gtest/gtest.h>

#include <cmath>

#include "platform/sdl/Ribbon.h"

namespace sd {
namespace {

const auto kWhite = [](float) { return Color::White(); };

TEST(Ribbon, SpreadsAcrossTheLineAndSquareToTheView) {
  // A line along z seen from straight above: the ribbon spreads along x.
  const std::vector<Vec3> pts = {{0, 0, 0}, {0, 0, 5}, {0, 0, 10}};
  const auto v = BuildRibbon(
      pts, {0, 20, 5}, [](float t) { return math::Lerp(2.0f, 0.5f, t); }, kWhite);
  ASSERT_EQ(v.size(), 12u);  // two segments, two triangles each
  for (const RibbonVertex& r : v) {
    EXPECT_NEAR(r.position.y, 0, 1e-5);
    const float half = math::Lerp(2.0f, 0.5f, r.uv.x) * 0.5f;
    EXPECT_NEAR(std::fabs(r.position.x), half, 1e-5) << "at " << r.uv.x;
    EXPECT_NEAR(r.position.z, r.uv.x * 10, 1e-4);
  }
  // Seen from the side instead, the same line spreads up and down.
  const auto side = BuildRibbon(
      pts, {20, 0, 5}, [](float) { return 1.0f; }, kWhite);
  for (const RibbonVertex& r : side) {
    EXPECT_NEAR(r.position.x, 0, 1e-5);
    EXPECT_NEAR(std::fabs(r.position.y), 0.5f, 1e-5);
  }
}

TEST(Ribbon, ColoursFollowTheLengthNotThePointCount) {
  // Three points, the middle one near the start: colour goes by distance.
  const std::vector<Vec3> pts = {{0, 0, 0}, {0, 0, 1}, {0, 0, 10}};
  const auto v = BuildRibbon(
      pts, {0, 10, 0}, [](float) { return 1.0f; }, [](float t) { return Color(t, 0, 1 - t, 1); });
  ASSERT_FALSE(v.empty());
  bool sawMiddle = false;
  for (const RibbonVertex& r : v) {
    EXPECT_NEAR(r.color.r, r.position.z / 10, 1e-4);
    if (std::fabs(r.position.z - 1) < 1e-4) {
      sawMiddle = true;
      EXPECT_NEAR(r.color.r, 0.1f, 1e-4);
    }
  }
  EXPECT_TRUE(sawMiddle);
}

TEST(Ribbon, DegenerateInputGivesNothingOrStaysFinite) {
  EXPECT_TRUE(BuildRibbon(
                  {}, {0, 0, 0}, [](float) { return 1.0f; }, kWhite)
                  .empty());
  EXPECT_TRUE(BuildRibbon(
                  {{1, 1, 1}, {1, 1, 1}}, {0, 0, 0}, [](float) { return 1.0f; }, kWhite)
                  .empty());
  EXPECT_TRUE(BuildRibbon(
                  {{1, 1, 1}, {NAN, 0, 0}}, {0, 0, 0}, [](float) { return 1.0f; }, kWhite)
                  .empty());
  // The camera on the line itself, looking straight along it.
  const auto v = BuildRibbon(
      {{0, 0, 1}, {0, 0, 2}, {0, 0, 2}, {0, 0, 3}}, {0, 0, -5}, [](float) { return 1.0f; }, kWhite);
  EXPECT_EQ(v.size(), 12u);  // the repeated point is skipped
  for (const RibbonVertex& r : v)
    EXPECT_TRUE(std::isfinite(r.position.x) && std::isfinite(r.position.y) && std::isfinite(r.position.z));
}

}  // namespace
}  // namespace sd
