#pragma once
// DragDirCreate: the full-screen drag pad (the scene object "DragPad", which
// also carries a full-screen image). Presses, drags and releases become calls
// on the level director, which forwards them to the player's runner:
// the drag sends the horizontal distance from the press times 0.03 and the
// vertical distance times 0.01. The pad also answers where on the level's
// backing surface the last pointer position points (PickedUp).

#include <optional>

#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/PointerEventData.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class GameController;
class LevelManager;
class LookAtController;

class DragDirCreate : public sd::Component {
 public:
  sd::Ref<LookAtController> lookAtController;  // set in the scene
  sd::Ref<sd::GameObject> gameCont;            // carries the GameController
  sd::Ref<GameController> gameController;      // found on creation
  sd::Ref<sd::GameObject> level;               // carries the LevelManager
  sd::Ref<LevelManager> levelManager;          // found on creation
  bool hasAnchor = false;
  bool hasAnchorLeft = false;
  bool allowDraw = false;
  float origX = 0, origY = 0;                           // press position (pixels), the drag's origin
  float finishX = 0, finishY = 0;                       // last release position (pixels)
  std::optional<sd::PointerEventData> lastPointerData;  // the last press or drag

  void Awake() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const sd::PointerEventData& e) override;
  void OnPointerDrag(const sd::PointerEventData& e) override;
  void OnPointerUp(const sd::PointerEventData& e) override;

  // The backing surface under a pointer position: the last hit on the floor
  // object if any, else the last hit on the surface object, else an empty hit.
  sd::RaycastHit GetPoint(const sd::PointerEventData& eventData) const;
  // Hands the backing hit under the last pointer position to the marker.
  void PickedUp();

  static void Describe(sd::TypeBuilder<DragDirCreate>& t);
};

}  // namespace game
