#pragma once
// The portrait letterbox: the game draws into the largest 9:16 rectangle
// that fits the window, centred, with bars on the spare sides. The same
// rectangle maps window points back to the logical 1080 x 1920 screen.

#include "platform/math/Math.h"

namespace sd {

// A rectangle of the window, origin top left (window and mouse coordinates).
struct Letterbox {
  float x = 0, y = 0, width = 0, height = 0;

  // The 9:16 rectangle inside a window of w x h (any unit: window points or
  // drawable pixels). An empty window gives an empty box.
  static Letterbox Fit(float w, float h);

  // Logical pixels per unit of the window.
  float scale() const { return width > 0 ? width / 1080.0f : 0.0f; }
  bool empty() const { return !(width > 0 && height > 0); }

  // A window point to logical pixels (origin bottom left), clamped to the
  // screen: a drag that leaves the game's area holds at its edge.
  Vec2 ToLogical(Vec2 windowPoint) const;
  // A point in the window given as fractions 0..1 (touch events) to logical pixels.
  Vec2 FractionToLogical(Vec2 fraction, float windowW, float windowH) const;
};

// The GL viewport (origin bottom left, whole pixels) of the letterbox in a
// drawable of w x h pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};
PixelRect LetterboxViewport(int drawableW, int drawableH);

}  // namespace sd
