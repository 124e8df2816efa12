#pragma once
// DragDir: the second pointer component on the scene's drag pad ("DragPad"),
// after DragDirCreate. Every press while input is open is a "press" signal for
// the level director (the idle engine loop on the first press of a level, the
// start gauge on every press). In the tap scheme (Manager.controlType 2) the
// first press also registers one tap: it locks the colour meter, grades it in
// quarters (Manager.tapReg) and closes input for the rest of the level.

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

class DragDir : public sd::Component {
 public:
  sd::Ref<sd::GameObject> gameCont;        // carries the GameController
  sd::Ref<GameController> gameController;  // found on creation
  sd::Ref<sd::GameObject> level;           // carries the LevelManager
  sd::Ref<LevelManager> levelManager;      // found on creation
  bool dragging = true;
  bool autoChange = false;
  bool hasObject = false;
  sd::Ref<sd::GameObject> currentObj;

  static void Describe(sd::TypeBuilder<DragDir>& t);

  void Awake() override;
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const sd::PointerEventData& e) override;
  void OnPointerUp(const sd::PointerEventData& e) override;

  void PointerUp();

  // The quarter a tap on the colour meter registers: 4 below 0.25, 3 below
  // 0.5, 2 below 0.75, 1 up to 1; 0 (keep the last grade) above 1.
  static int TapQuarter(float colorPercent);
};

}  // namespace game
