/*
 * Spends a piece as ink and breaks it off the column on a hit. Two independent repeating routines
 * drive a piece: one shrinks its z scale, the other shifts it along local z, and each has its own
 * start and stop. A piece that is used up calls the pen's FlowNextColor, unless it is the last one
 * left, which stops short. The trigger volumes report to the same pen which piece has been marked.
 */
#include "tools/Piece.h"

#include "core/LevelData.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "tools/PenController.h"

namespace game {

// ------------------------------------------------------------------ Piece

void Piece::Describe(sd::TypeBuilder<Piece>& t) {
  SD_FIELDS(t, pieceTrigger, zSpacer, hasHit, mr, colorNum, penController, flowOutAm);
  SD_OPS(t, Setup, MoveUp, MoveDown, HitBarrier, StopFlow, MoveDownFlow, StopMoveDownFlow, AllowCollider);
}

void Piece::Setup(std::shared_ptr<sd::Material> capsMat, int colorIs) {
  if (mr && capsMat) mr->SetMaterial(std::move(capsMat));
  colorNum = colorIs;
}

void Piece::MoveUp() {
  sd::Vec3 p = transform().localPosition();
  p.z -= zSpacer;
  transform().SetLocalPosition(p);
}

void Piece::MoveDown(float amIs, float scaleDiff) {
  // The target is worked out once, at the call: with z 30, amIs 24 and scaleDiff 3 it is 30 - 24 +
  // 6 = 12.
  const float z = transform().localPosition().z - amIs + scaleDiff * 2;
  sd::Tween::MoveTo(&gameObject()).Local().Z(z).Time(0.1f).Ease(sd::Ease::Linear);
}

// The hasHit guard lets a break happen once; a second call would climb further up the tree and
// could start a second removal. Pieces broken by a top get no timed removal here, the others are
// destroyed after one second.
void Piece::HitBarrier(bool isTop) {
  if (hasHit) return;
  hasHit = true;
  // A piece out of the column no longer flows.
  StopFlow();
  StopMoveDownFlow();
  // Out of the column, into the level: four parents up, but never above the
  // level copy's root.
  sd::GameObject* target = gameObject().parent();
  for (int i = 1; i < 4 && target && !target->GetComponent<LevelData>(); ++i)
    if (sd::GameObject* up = target->parent())
      target = up;
    else
      break;
  if (target) gameObject().SetParent(target, true);
  if (!isTop) StartRoutine(RemoveRout());
}

sd::Routine Piece::RemoveRout() {
  co_await sd::Wait(1);
  sd::Destroy(&gameObject());
}

void Piece::FlowOut(PenController* pen) {
  penController = pen;
  // Stopping first keeps a single shrink loop per piece; two would spend the ink at double speed.
  StopFlow();
  FlowOutRoutine = StartRoutine(FlowOutRout());
}

void Piece::StopFlow() { StopRoutine(FlowOutRoutine); }

void Piece::MoveDownFlow() {
  StopMoveDownFlow();
  FlowDownRoutine = StartRoutine(FlowDownRout());
}

void Piece::StopMoveDownFlow() { StopRoutine(FlowDownRoutine); }

// Re-arms the trigger, which otherwise ignores everything after its first hit.
void Piece::AllowCollider() {
  if (pieceTrigger) pieceTrigger->hasCollided = false;
}

sd::Routine Piece::FlowOutRout() {
  for (;;) {
    co_await sd::Wait(0.01f);
    if (!FlowOutStep()) co_return;
  }
}

bool Piece::FlowOutStep() {
  sd::Vec3 s = transform().localScale();
  s.z -= flowOutAm;
  transform().SetLocalScale(s);
  PenController* pen = penController.get();
  const bool lastOne = pen && pen->pieces.size() == 1 && pen->pieces[0].get() == this;
  // Tested before the zero check, so a lone piece ends near scale 5 and does not ask for the next
  // colour: with flowOutAm 0.5, 5.5 becomes 5 and the flow stops. While the column holds other
  // pieces, the piece runs on to 0 and hands over.
  if (lastOne && s.z <= 5) {
    sd::Log("Stopping end of crayon");
    StopMoveDownFlow();
    return false;
  }
  if (s.z <= 0) {
    if (pen) pen->FlowNextColor();
    return false;
  }
  return true;
}

sd::Routine Piece::FlowDownRout() {
  for (;;) {
    co_await sd::Wait(0.01f);
    FlowDownStep();
  }
}

void Piece::FlowDownStep() {
  sd::Vec3 p = transform().localPosition();
  p.z += 2 * flowOutAm;
  transform().SetLocalPosition(p);
}

// ------------------------------------------------------------------ PieceTrigger

void PieceTrigger::Describe(sd::TypeBuilder<PieceTrigger>& t) { SD_FIELDS(t, thisPiece, penController, hasCollided); }

void PieceTrigger::Awake() {
  if (sd::GameObject* p = gameObject().parent()) thisPiece = p->GetComponent<Piece>();
}

void PieceTrigger::Start() {
  sd::GameObject* o = &gameObject();
  for (int i = 0; i < 3 && o; ++i) o = o->parent();
  if (o) penController = o->GetComponent<PenController>();
  if (!penController) sd::LogWarning("PieceTrigger " + gameObject().path() + " has no PenController three parents up");
}

void PieceTrigger::OnTriggerEnter(sd::Collider& other) {
  if (other.gameObject().name() != "EnPieceTrigger" || hasCollided) return;
  hasCollided = true;
  if (penController && thisPiece) penController->AddPieceToFallBack(thisPiece.get());
}

// ------------------------------------------------------------------ PatchController

void PatchController::Describe(sd::TypeBuilder<PatchController>& t) { SD_FIELDS(t, colorNum); }

}  // namespace game
