#pragma once
// HandController: the tutorial hints of the HUD: the one-line instruction, the
// animated hand with its backdrop, the tap hand that pulses on a level object
// or travels between two, the sideways drag hand and the "CAN'T MOVE THERE!"
// warning. Level objects are placed on screen through the main camera's
// projection.

#include <string>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Image;
class Text;
}  // namespace sd

namespace game {

class HandController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> tapHand;
  sd::Ref<sd::Image> tapHandImage;  // found on tapHand
  sd::Ref<sd::GameObject> tapAndDrag;
  sd::Ref<sd::Text> tapAndDragText;  // found on tapAndDrag
  sd::Ref<sd::Text> cantMoveText;
  sd::Ref<sd::GameObject> handAni;
  sd::Ref<sd::GameObject> handBg;
  sd::Vec3 tapHandOrigScale{1, 1, 1};
  sd::Vec3 origHandPos{0, 0, 0};
  sd::Routine dragRout;
  sd::Ref<sd::GameObject> endItem, startItem;
  sd::Routine CantMove;
  float distAway = 0;

  static void Describe(sd::TypeBuilder<HandController>& t);
  void Awake() override;

  void StartTextOnly();
  void StartTextOnlyLetGo();
  void StartTapText(bool letGoOn);
  void StopTapText();
  void KillTapText();
  void ChangeTapText(std::string tapText);
  void StartLetGo();
  void EndLetGo();
  void PickedUpTextOnly();
  void Dropped();
  void StartHandAnimation();
  void StopHandAnimation();
  void ShowHandAni();
  void HideHandAni();
  void StartTapHand(sd::GameObject* firstBand, bool longDist);
  void StartTute(sd::GameObject* handStart, sd::GameObject* handEnd);
  void StartTapHandFirst(sd::GameObject* firstBand, bool longDist, sd::GameObject* firstPeg, bool scaleOn);
  void StopTapHand();
  void StartDragHand();
  void StopDragHand();
  void WrongMove();

  // An object's place for the hand: its world position projected to screen
  // pixels by the main camera (its own position when no camera projects).
  static sd::Vec2 ScreenPointOf(const sd::GameObject* obj);

 private:
  sd::Routine DragRoutine(sd::Vec2 startPoint, sd::Vec2 endPoint, bool scaleOn);
  sd::Routine DragHandRout();
  sd::Routine StopDragHandRout();
  sd::Routine WrongMoveRout();
  void PlaceHand(sd::Vec2 screenPoint, float lowered);
  sd::Routine dragHandRout_;
};

}  // namespace game
