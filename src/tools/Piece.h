#pragma once
// The crayon's pieces and what they meet.
//
// Piece: one coloured piece of the pen's column. While ink flows the front
// piece shrinks by `flowOutAm` in local z every 0.01 s (flow-out) and every
// piece slides 2 × `flowOutAm` along its local z (flow-down), so the column
// keeps its tip where it is. Geometry the arithmetic assumes: a piece's pivot
// is its back end and its mesh runs 2 units of local z per unit of z scale
// towards the tip; pieces sit `zSpacer` apart.
//
// PieceTrigger: a volume on a child of each piece; the first object named
// "EnPieceTrigger" it meets marks the piece for breaking at the next barrier
// top. Its pen sits three parents up (piece, pen container, pen).
//
// PatchController: a colour patch on the ground, tagged "Patch".

#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Collider;
class Material;
class MeshRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class PenController;
class PieceTrigger;

class Piece : public sd::Component {
 public:
  sd::Ref<PieceTrigger> pieceTrigger;  // set in the template
  float zSpacer = 24;
  bool hasHit = false;           // broken off the column
  sd::Ref<sd::MeshRenderer> mr;  // set in the template
  int colorNum = 0;
  sd::Routine FlowOutRoutine, FlowDownRoutine;
  sd::Ref<PenController> penController;  // the pen that drives it
  float flowOutAm = 0.5f;

  void Setup(std::shared_ptr<sd::Material> capsMat, int colorIs);
  void MoveUp();
  // Tweens the piece's local z by -amIs + scaleDiff × 2 in 0.1 s (the column drop).
  void MoveDown(float amIs, float scaleDiff);
  void HitBarrier(bool isTop);
  void FlowOut(PenController* pen);
  void StopFlow();
  void MoveDownFlow();
  void StopMoveDownFlow();
  void AllowCollider();

  sd::Routine FlowOutRout();
  sd::Routine FlowDownRout();
  sd::Routine RemoveRout();

  // One flow-out step: the piece's z scale drops by flowOutAm; returns false
  // when the flow of this piece has ended.
  bool FlowOutStep();
  void FlowDownStep();

  static void Describe(sd::TypeBuilder<Piece>& t);
};

class PieceTrigger : public sd::Component {
 public:
  sd::Ref<Piece> thisPiece;              // found on creation on the parent
  sd::Ref<PenController> penController;  // found before the first frame, three parents up
  bool hasCollided = false;

  void Awake() override;
  void Start() override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<PieceTrigger>& t);
};

class PatchController : public sd::Component {
 public:
  int colorNum = 0;

  static void Describe(sd::TypeBuilder<PatchController>& t);
};

}  // namespace game
