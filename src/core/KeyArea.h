#pragma once
// KeyArea: the hub of a level copy (child 1 of the template's root). Its
// children are the player's runner (0), the start (1), the finish (2) and the
// second runner (3). A runner reports its level events through the KeyArea
// on its parent; the KeyArea relays them to the level director.

#include <string>
#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace game {

class LevelManager;

class KeyArea : public sd::Component {
 public:
  sd::Ref<sd::GameObject> slider;
  sd::Ref<LevelManager> levelManager;  // found on creation: the object named "LevelManager"
  int totalShapes = 3;
  int startShapeType = -1;
  // Authored with some templates; nothing in the level flow reads them.
  int keyLimit = 0;
  std::vector<sd::Ref<sd::GameObject>> pieces;
  std::vector<sd::Ref<sd::GameObject>> keyPos;
  std::vector<sd::Ref<sd::GameObject>> keyTriggers;
  std::vector<std::string> legColors;
  int colorsOut = 0;
  int ballsOut = 0;
  int totalBalls = 0;
  int ballsFinishedCounter = 0;
  int ballsDeadCounter = 0;
  bool hasCompleted = false;
  // A template hook: what the level does when a loop is closed on its
  // drawing board (the level director calls these after its own effects).
  std::vector<sd::EventBinding> onLoopComplete;

  static void Describe(sd::TypeBuilder<KeyArea>& t);
  void Awake() override;

  // Relays of the runner's events.
  void Finished(bool fail, bool winchOn);
  void FinishedSetLean();
  void PickedUp();
  void ChangeSmoothSpeed(float am);
  void EnterStartTrigger();
  void EnterNewShapeTrigger();

  // Hooks that level templates may bind to their own events.
  void ChangeCamBack();
  void ChangeCamNormal();
  void StopCamera();
  void StartCamera();
  void Fall(bool hasFinished);
  // The hatch: "HatchUnveil", the slider slides back by its own depth in 0.5 s
  // and is hidden (HideSlider) when it gets there.
  void OpenKey();
  void HideSlider();
  void FinalMatched() {}
};

}  // namespace game
