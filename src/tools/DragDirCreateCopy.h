#pragma once
// DragDirCreateCopy: the drawing pad. A pointer surface in the scene (it sits
// on the drag pad beside the steering pad) that turns presses and drags into
// tip positions on the level's drawing surface, an object named "targetPad":
// the first hit of a press moves the start point there and starts a loop, the
// later ones move the tip in the surface's x/y plane at the start point's depth.
//
// The start point, its tip and trails belong to the level copy, which a
// restart or the next level replaces, so the pad looks them up in the level
// in play (a start point set in the scene is used when no level holds one).

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/ui/PointerEventData.h"

namespace sd {
template <class T>
class TypeBuilder;
class SpriteRenderer;
class TrailRenderer;
}  // namespace sd

namespace game {

class GameController;
class LevelManager;
class ObjController;

class DragDirCreateCopy : public sd::Component {
 public:
  sd::Ref<sd::GameObject> gameCont;        // carries the GameController
  sd::Ref<GameController> gameController;  // found on creation
  sd::Ref<sd::GameObject> level;           // carries the LevelManager
  sd::Ref<LevelManager> levelManager;      // found on creation
  sd::Ref<sd::GameObject> startPoint;      // carries the ObjController
  sd::Ref<sd::TrailRenderer> tr;           // the trail on anchor
  bool hasAnchor = false;                  // this press has started a loop
  sd::Ref<sd::GameObject> anchor;          // the cutting tip; child 0 holds the hand sprite
  sd::Ref<sd::GameObject> currentAnchor;   // the tip that drags move
  sd::Ref<ObjController> objController;    // on startPoint
  bool allowDraw = false;
  sd::Ref<sd::SpriteRenderer> handSr;  // the hand sprite
  sd::Vec3 origFingerScale{1};

  static void Describe(sd::TypeBuilder<DragDirCreateCopy>& t);

  void Awake() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const sd::PointerEventData& e) override;
  void OnPointerDrag(const sd::PointerEventData& e) override;
  void OnPointerUp(const sd::PointerEventData& e) override;

  void HideFinger();
  void ChangeCurrentAnchor(sd::GameObject* incAnchor) { currentAnchor = incAnchor; }
  // Samples the pointer at a screen position: see the header comment.
  void ProcessRay(sd::Vec2 screenPoint);

 private:
  // Takes the start point of the level in play when it is not the one held.
  void FindTool();
  void TakeTool(sd::GameObject* point);

  sd::Ref<sd::GameObject> searched_;  // the level copy last looked through
};

}  // namespace game
