#pragma once
// RectTransform: the size and pivot of a user-interface object. Its position,
// rotation and scale are the object's Transform: the transform's origin is the
// pivot. On a screen canvas a UI object's world position is its place in
// logical pixels (origin bottom left) and its local position is relative to
// its parent's pivot; on a world canvas sizes are world units.

#include <functional>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Canvas;

// An axis-aligned rectangle: lower-left corner and size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  // Corners, centre and size of the rect.
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  // Whether a point is inside (or on) the rect.
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
  bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
 public:
  Vec2 sizeDelta{100, 100};
  Vec2 pivot{0.5f, 0.5f};

  static void Describe(TypeBuilder<RectTransform>& t);

  // The rectangle in the object's own space (pivot at the origin), unscaled.
  Rect rect() const;
  // Position relative to the parent's pivot (the local x and y).
  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  void SetSizeDelta(Vec2 s) { sizeDelta = s; }

  // The four corners in world space (lower left, upper left, upper right,
  // lower right), with rotation and scale of the whole hierarchy applied.
  void GetWorldCorners(Vec3 out[4]) const;
  // Axis-aligned bounds in logical screen pixels. On a world canvas this needs
  // the camera's projection (Canvas::SetWorldToScreen); without one it is empty.
  Rect screenRect() const;
  Vec2 screenCenter() const;

  // Whether a screen point lies inside the (possibly rotated) rectangle.
  bool ContainsScreenPoint(Vec2 p) const;

  // The screen rect of any object: its RectTransform's, or an empty rect at the
  // object's position when it has none.
  static Rect ScreenRectOf(const GameObject& obj);
};

}  // namespace sd
