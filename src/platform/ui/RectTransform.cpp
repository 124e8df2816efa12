/*
 * Turns a UI object's size, pivot and transform into local, world and screen rectangles, and tests
 * points against them. The rest builds on rect(), then branches on the root canvas: in world space
 * the corners go through the camera's projection, otherwise world x and y already are screen
 * pixels.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace sd {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) { SD_FIELDS(t, sizeDelta, pivot); }

// The pivot is a fraction of the size: 100 x 100 with pivot 0.5, 0.5 gives x and y of -50.
Rect RectTransform::rect() const { return {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y}; }

Vec2 RectTransform::anchoredPosition() const {
  const Vec3 p = transform().localPosition();
  return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
  const Vec3 cur = transform().localPosition();
  transform().SetLocalPosition({p.x, p.y, cur.z});
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  const Rect r = rect();
  const Mat4& m = transform().localToWorldMatrix();
  const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vec3(m * Vec4(local[i].x, local[i].y, 0, 1));
}

namespace {
// Needs at least one point. Rotation or a negative scale can make any corner the lowest, so all
// are compared.
Rect Bounds(const Vec2* pts, int n) {
  Vec2 lo = pts[0], hi = pts[0];
  for (int i = 1; i < n; ++i) {
    lo = glm::min(lo, pts[i]);
    hi = glm::max(hi, pts[i]);
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool OnWorldCanvas(const GameObject& obj) {
  const Canvas* c = Canvas::RootOf(obj);
  return c && c->worldSpace;
}
}  // namespace

Rect RectTransform::screenRect() const {
  Vec3 corners[4];
  GetWorldCorners(corners);
  Vec2 pts[4];
  if (OnWorldCanvas(gameObject())) {
    const auto& project = Canvas::worldToScreen();
    if (!project) return {};
    for (int i = 0; i < 4; ++i) {
      // One corner that cannot be projected empties the whole result, since bounds of the others
      // would be wrong.
      auto s = project(corners[i]);
      if (!s) return {};
      pts[i] = *s;
    }
  } else {
    for (int i = 0; i < 4; ++i) pts[i] = {corners[i].x, corners[i].y};
  }
  return Bounds(pts, 4);
}

Vec2 RectTransform::screenCenter() const { return screenRect().center(); }

bool RectTransform::ContainsScreenPoint(Vec2 p) const {
  if (OnWorldCanvas(gameObject())) return screenRect().Contains(p);
  // Back into the rect's own plane: the 2D part of the world matrix, inverted.
  const Mat4& m = transform().localToWorldMatrix();
  // Matrix indices are column first, so b is column 1, row 0.
  const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  const float det = a * d - b * c;
  // Written as a negated "greater than" so that a NaN determinant is rejected too.
  if (!(std::fabs(det) > 1e-9f)) return false;  // scaled to nothing: no area to hit
  const float px = p.x - m[3][0], py = p.y - m[3][1];
  const Vec2 local{(d * px - b * py) / det, (-c * px + a * py) / det};
  const Rect r = rect();
  return r.Contains(local);
}

Rect RectTransform::ScreenRectOf(const GameObject& obj) {
  if (const auto* rt = obj.GetComponent<RectTransform>()) return rt->screenRect();
  const Vec3 p = obj.transform().position();
  return {p.x, p.y, 0, 0};
}

}  // namespace sd
