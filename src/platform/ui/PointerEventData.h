#pragma once
// What a pointer handler hears about a press, a drag or a release. Positions
// are logical screen pixels (1080 x 1920, origin bottom left).

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace sd {

struct PointerEventData {
  Vec2 position{0};       // where the pointer is now
  Vec2 pressPosition{0};  // where it went down
  Vec2 delta{0};          // movement since the previous event of this press
  // The object that took the press: the first object, from the graphic hit
  // upwards, with a component that handles pointers. Releases and drags go to it.
  Ref<GameObject> pointerPress;
  // The pointer-target graphic's object under the pointer for this event (for
  // a release: under the release point), or null.
  Ref<GameObject> hitObject;
  bool dragging = false;  // the press has moved past the drag threshold
};

}  // namespace sd
