#pragma once
// Shape capture.
//
// ShapeTrigger (on the runner, with a trigger volume and a kinematic body of
// its own): at a start point it shows the level's start shape, whose
// colliders (children of `startCont`, under this object's body) overlap the
// capture grid for the capture's 0.4 s; every grid cell they touch is copied
// once, at its world position, under `triggerCont` as the runner's cell
// pattern, and counted into Manager.targetShapeSize.
//
// PercentGridController (the grid's root) and PercentCell (each grid cell,
// tag "GridCollider", and each captured cell): cells are invisible; a grid
// cell's collider is switched off once captured.
//
// VisualShapeHolder (the runner's shape slot): shows the shape the runner holds.

#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class BoxCollider;
class Collider;
class MeshRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class PercentCell : public sd::Component {
 public:
  sd::Ref<sd::BoxCollider> bc;             // found on creation
  sd::Ref<sd::MeshRenderer> meshRenderer;  // found on creation

  void Awake() override;
  void ActivateCell();
  void DeactivateCell();
  void HitCell() { DeactivateCell(); }
  void SetupTriggerCell() { ActivateCell(); }

  static void Describe(sd::TypeBuilder<PercentCell>& t);
};

class PercentGridController : public sd::Component {
 public:
  int startAm = 0;
  bool capturingStart = false;
  std::vector<sd::Ref<PercentCell>> percentCells;  // every grandchild's cell, in order

  void Awake() override;
  void CaputureStart();
  void EndCaptureStart();
  void ActivateCells();

  static void Describe(sd::TypeBuilder<PercentGridController>& t);
};

class ShapeTrigger : public sd::Component {
 public:
  sd::Ref<sd::GameObject> triggerCellPre;  // template of a captured cell
  bool capturingStart = false;
  sd::Ref<sd::GameObject> triggerCont;  // parent of the captured cells
  sd::Ref<sd::GameObject> startCont;    // holder of the start shapes
  std::vector<sd::Ref<PercentCell>> triggerCells;
  std::vector<sd::Ref<sd::GameObject>> startShapes;  // startCont's children from index 2 on

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  void DestroyShape();
  void CaptureStart();
  void EndCaptureStart();
  // Manager.currentShapeNum as the capture reads it: a number outside
  // -1..(start shapes - 1) counts as -1, with a warning.
  static int CurrentShapeNum(const ShapeTrigger* st);
  // Captures one grid cell (what a "GridCollider" entering the volume does).
  void Capture(PercentCell& cell);

  static void Describe(sd::TypeBuilder<ShapeTrigger>& t);
};

class VisualShapeHolder : public sd::Component {
 public:
  sd::Ref<sd::GameObject> visualShape;  // on creation: child 0
  sd::Vec3 visPos{0}, visRotation{0}, visScale{1};

  void Awake() override;
  void LoadShape(sd::GameObject* newShape);
  sd::Routine LoadShapeRout();
  void UnloadShape();

  static void Describe(sd::TypeBuilder<VisualShapeHolder>& t);
};

}  // namespace game
