/*
 * Checks how a 9:16 picture is fitted into a window of another shape and how window points turn
 * into logical pixels on a 1080 by 1920 screen. Window y runs downwards and logical y upwards, so
 * the mapping flips it. The same fit is tested in two forms: as a float box for pointer input and
 * as a whole-pixel viewport for drawing.
 */
#include <gtest/gtest.h>

#include "platform/sdl/Letterbox.h"

namespace sd {
namespace {

struct BoxCase {
  const char* name;
  float w, h;
  Letterbox box;
  // Window points and the logical pixels they land on.
  Vec2 in[3];
  Vec2 out[3];
};

TEST(Letterbox, FitsNineBySixteenAndMapsToLogicalPixels) {
  // For 1000 by 960 the box is 960 * 9 / 16 = 540 wide, with bars of (1000 - 540) / 2 = 230.
  // Points on a bar are pulled to the nearest edge, so x 100 becomes 0. Results are whole pixels:
  // at double size, y 10.6 gives 1920 - 10.6 = 1909.4, hence 1909.
  const BoxCase cases[] = {
      {"exact", 540, 960, {0, 0, 540, 960}, {{0, 0}, {540, 960}, {270, 480}}, {{0, 1920}, {1080, 0}, {540, 960}}},
      {"wide: bars left and right",
       1000,
       960,
       {230, 0, 540, 960},
       {{230, 0}, {100, 480}, {900, 960}},
       {{0, 1920}, {0, 960}, {1080, 0}}},
      {"tall: bars above and below",
       540,
       1200,
       {0, 120, 540, 960},
       {{270, 120}, {270, 1100}, {270, 10}},
       {{540, 1920}, {540, 0}, {540, 1920}}},
      {"double size",
       1080,
       1920,
       {0, 0, 1080, 1920},
       {{10.4f, 10.6f}, {1079, 1}, {540, 960}},
       {{10, 1909}, {1079, 1919}, {540, 960}}},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Letterbox b = Letterbox::Fit(c.w, c.h);
    EXPECT_FLOAT_EQ(b.x, c.box.x);
    EXPECT_FLOAT_EQ(b.y, c.box.y);
    EXPECT_FLOAT_EQ(b.width, c.box.width);
    EXPECT_FLOAT_EQ(b.height, c.box.height);
    for (int i = 0; i < 3; ++i) {
      const Vec2 p = b.ToLogical(c.in[i]);
      EXPECT_EQ(p, c.out[i]) << "point " << i << " -> " << p.x << ", " << p.y;
    }
  }
}

TEST(Letterbox, TouchFractionsUseTheWholeWindow) {
  const Letterbox b = Letterbox::Fit(1000, 960);
  EXPECT_EQ(b.FractionToLogical({0.5f, 0.5f}, 1000, 960), Vec2(540, 960));
  // The fraction covers the window including its bars: 0.23 * 1000 = 230 is the box's left edge,
  // and 1.0 is its bottom.
  EXPECT_EQ(b.FractionToLogical({0.23f, 1.0f}, 1000, 960), Vec2(0, 0));
}

TEST(Letterbox, AnEmptyWindowMapsToTheCentreAndDrawsNothing) {
  const Letterbox b = Letterbox::Fit(0, 0);
  EXPECT_TRUE(b.empty());
  // With no area there is no scale to divide by, so each point falls back to the screen centre.
  EXPECT_EQ(b.ToLogical({5, 5}), Vec2(540, 960));
  EXPECT_EQ(LetterboxViewport(0, 0), PixelRect{});
}

TEST(Letterbox, ViewportIsCentredInWholePixels) {
  EXPECT_EQ(LetterboxViewport(540, 960), (PixelRect{0, 0, 540, 960}));
  // An odd remainder is rounded down: (1001 - 540) / 2 = 230.5 gives an offset of 230.
  EXPECT_EQ(LetterboxViewport(1001, 960), (PixelRect{230, 0, 540, 960}));
  EXPECT_EQ(LetterboxViewport(540, 1201), (PixelRect{0, 120, 540, 960}));
  // Odd sizes round to the nearest 9:16 box.
  const PixelRect r = LetterboxViewport(333, 777);
  // Width is the limit here: 333 * 16 / 9 = 592, which leaves 185 rows and an offset of 92.
  EXPECT_EQ(r.width, 333);
  EXPECT_EQ(r.height, 592);
  EXPECT_EQ(r.y, (777 - 592) / 2);
}

}  // namespace
}  // namespace sd
