#pragma once
// EventSystem: turns the frame's pointer samples into press, drag and release
// events on user-interface objects (input phase, after Input).
//
// - A press goes to the topmost drawn pointer-target graphic under the pointer
//   (screen canvases by sort order, later siblings on top) and to the
//   components of its object that handle pointers. When that object has none,
//   the press goes to the nearest parent that has, so a button's label or icon
//   does not swallow the button's press. When no object on the way up has one,
//   the press is taken by nobody.
// - Drags go to the object that took the press, once the pointer has moved at
//   least the drag threshold from the press position; from then on every move
//   is a drag.
// - The release goes to the object that took the press, wherever it happens.
//   A release over that same object is a click for its buttons.
// - A new press while one is held ends the held one first (a release at the
//   last position, without a click).

#include <vector>

#include "platform/EngineSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/PointerEventData.h"

namespace sd {

class Graphic;

class EventSystem : public EngineSystem {
 public:
  // The running engine's event system; GetOrNull gives null without one.
  static EventSystem& Get();
  static EventSystem* GetOrNull();

  // How far (logical pixels) a press moves before it counts as a drag.
  void SetDragThreshold(float pixels) { dragThreshold_ = pixels < 0 ? 0 : pixels; }
  float dragThreshold() const { return dragThreshold_; }

  void OnInput(float dt) override;
  // Handles one sample at once (the input phase calls this for each sample).
  void Process(const PointerSample& s);

  // The topmost drawn pointer-target graphic under a screen point, and its object.
  static Graphic* RaycastGraphic(Vec2 screenPoint);
  static GameObject* Raycast(Vec2 screenPoint);
  // The object that would take a press at the point (see above), or null.
  static GameObject* PressTargetAt(Vec2 screenPoint);

  // What the last press hit and who took it; held while the pointer is down.
  bool pointerHeld() const { return held_; }
  GameObject* lastPressHit() const { return lastHit_.get(); }
  GameObject* lastPressTarget() const { return lastTarget_.get(); }
  const PointerEventData& current() const { return data_; }

 private:
  void Down(Vec2 p);
  void Move(Vec2 p);
  void Up(Vec2 p, bool allowClick);

  float dragThreshold_ = 10;
  bool held_ = false;
  Vec2 lastPos_{0};
  PointerEventData data_;
  Ref<GameObject> lastHit_, lastTarget_;
};

}  // namespace sd
