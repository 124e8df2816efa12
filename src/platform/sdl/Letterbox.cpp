#include "platform/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Input.h"

namespace sd {

Letterbox Letterbox::Fit(float w, float h) {
  if (!(w > 0 && h > 0)) return {};
  const float s = std::min(w / kScreenWidth, h / kScreenHeight);
  Letterbox b;
  b.width = kScreenWidth * s;
  b.height = kScreenHeight * s;
  b.x = (w - b.width) * 0.5f;
  b.y = (h - b.height) * 0.5f;
  return b;
}

Vec2 Letterbox::ToLogical(Vec2 p) const {
  if (empty()) return {kScreenWidth * 0.5f, kScreenHeight * 0.5f};
  const float lx = (p.x - x) / width * kScreenWidth;
  const float ly = kScreenHeight - (p.y - y) / height * kScreenHeight;
  // Whole logical pixels: finer than any window shows, and exact in a recording.
  return {std::clamp(std::round(lx), 0.0f, kScreenWidth), std::clamp(std::round(ly), 0.0f, kScreenHeight)};
}

Vec2 Letterbox::FractionToLogical(Vec2 f, float windowW, float windowH) const {
  return ToLogical({f.x * windowW, f.y * windowH});
}

PixelRect LetterboxViewport(int drawableW, int drawableH) {
  const Letterbox b = Letterbox::Fit(float(drawableW), float(drawableH));
  if (b.empty()) return {};
  PixelRect r;
  r.width = std::max(1, int(std::lround(b.width)));
  r.height = std::max(1, int(std::lround(b.height)));
  r.x = (drawableW - r.width) / 2;
  // GL counts rows from the bottom; the box is centred, so the bottom bar
  // is the top bar (give the odd pixel to the top).
  r.y = (drawableH - r.height) / 2;
  return r;
}

}  // namespace sd
