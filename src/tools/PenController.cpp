/*
 * Keeps a pen as an ordered list of coloured pieces: the front one flows out, the surfer rides on
 * the back one, and AddPiece inserts new ones at the front. Patches, barriers and top hits stop or
 * start the flow, and broken pieces leave the list through BreakOff. After a barrier hit,
 * StartDrop runs a timed routine that moves the rest down, begins a fresh trail and resumes the
 * flow. The latches hasHitBarrier and downStarted keep overlapping hits from repeating this work.
 */
#include "tools/PenController.h"

#include <algorithm>
#include <cmath>

#include "core/Manager.h"
#include "platform/Engine.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/reflect/Value.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "tools/Piece.h"

namespace game {

void PenController::Describe(sd::TypeBuilder<PenController>& t) {
  SD_FIELDS(t, manSurfer, newLine, line, pieces, patchPs, piecePre, slicePrefab, carPlayer, penBody, penCont,
            lineColors, patchPsMats, inkOn, inkDespenseAm, trailWidth);
  SD_OPS(t, HitTopRunOut, BarrierExit, HitBarrier, HitBarrierRunOut, FlowNextColor, StartRunOut, BonusInk, Finished,
         AddPiece, Slicer, TurnInkOn, TurnInkOff, AddInk);
  t.Op("HitPatch", [](PenController& p, PatchController* pc) { p.HitPatch(pc); });
  t.Op("ExitPatch", [](PenController& p, PatchController* pc) { p.ExitPatch(pc); });
}

void PenController::Awake() {
  if (line) {
    line->startWidth = trailWidth;
    line->endWidth = trailWidth;
  }
  piecesToRemove.clear();
  // The front piece's resting z and length are the reference from which MoveDownRout later
  // measures how far the remaining pieces must move.
  if (Piece* f = Front()) {
    p1StartPos = f->transform().localPosition().z;
    p1StartScaleZ = f->transform().localScale().z;
  }
  if (patchPs) psr = patchPs->renderer();
}

// Returns the first live entry, which need not be index 0, because a destroyed piece leaves an
// empty reference until Update sweeps the list.
Piece* PenController::Front() const {
  for (const auto& p : pieces)
    if (p) return p.get();
  return nullptr;
}

bool PenController::Inert(const char* what) const {
  if (Front()) return false;
  sd::LogWarning(std::string("PenController ") + what + ": the pen has no pieces");
  return true;
}

// ------------------------------------------------------------------ frame step

void PenController::Update() {
  // Pieces removed by anything else than the pen itself leave no empty entries.
  std::erase_if(pieces, [](const sd::Ref<Piece>& p) { return !p; });
  if (!pieces.empty() && manSurfer) {
    const sd::Vec3 target = pieces.back()->transform().position();
    sd::Transform& s = manSurfer->transform();
    // After a top hit the surfer slides to the back piece at 30 units per second, 0.6 in a 0.02 s
    // frame, and the flow resumes only once he is within 0.1. Otherwise he is placed on it
    // directly.
    if (hasHitTop) {
      const sd::Vec3 from = s.position();
      const sd::Vec3 d = target - from;
      const float len = glm::length(d);
      const float step = 30 * sd::Time::deltaTime();
      s.SetPosition(len <= step ? target : from + d * (step / len));
      if (glm::length(target - s.position()) < 0.1f) {
        hasHitTop = false;
        StartFlow();
      }
    } else {
      s.SetPosition(target);
    }
  }
  if (inkOn && penBody) {
    sd::Transform& b = penBody->transform();
    sd::Vec3 sc = b.localScale();
    sc.z -= inkDespenseAm;
    b.SetLocalScale(sc);
    Manager::instance->penScale = sc.z;
    if (sc.z <= 0) {
      // Turning inkOn off first ends this block for later frames, so the player is told about the
      // empty pen once per ink run.
      inkOn = false;
      if (carPlayer) carPlayer->OutOfInk();
      penBody->SetActive(false);
    }
  }
}

// ------------------------------------------------------------------ the flow

void PenController::StartFlow() {
  Piece* f = Front();
  if (!f) return;
  f->FlowOut(this);
  for (const auto& p : pieces)
    if (p) p->MoveDownFlow();
}

void PenController::StopFlow() {
  if (Piece* f = Front()) f->StopFlow();
  for (const auto& p : pieces)
    if (p) p->StopMoveDownFlow();
}

void PenController::StopSplash() {
  if (patchPs) patchPs->Stop();
}

void PenController::SplashColour(int colorIs) {
  // Checks both the range and the entry itself, since a material slot may be empty. The trail
  // colours below need only the range check.
  if (colorIs < 0 || colorIs >= static_cast<int>(patchPsMats.size()) || !patchPsMats[static_cast<size_t>(colorIs)]) {
    sd::LogWarning("PenController: no splash material for colour " + std::to_string(colorIs) +
                   "; the splash keeps its colour");
    return;
  }
  if (psr) psr->SetMaterial(patchPsMats[static_cast<size_t>(colorIs)]);
}

void PenController::TrailColour(int colorIs) {
  if (colorIs < 0 || colorIs >= static_cast<int>(lineColors.size())) {
    sd::LogWarning("PenController: no trail colour for colour " + std::to_string(colorIs) +
                   "; the trail keeps its colour");
    return;
  }
  if (line) line->colorGradient = lineColors[static_cast<size_t>(colorIs)];
}

void PenController::FlowNextColor() {
  if (pieces.empty()) return;
  // The object is destroyed before its entry is erased, while the list still leads to it. An
  // already empty entry is simply removed.
  if (pieces.front()) sd::Destroy(&pieces.front()->gameObject());
  pieces.erase(pieces.begin());
  Piece* f = Front();
  if (!f) {
    StopSplash();
    sd::Log("Ink out ", hitBonus);
    return;
  }
  f->FlowOut(this);
}

void PenController::StartRunOut() {
  if (Inert("StartRunOut")) return;
  SplashColour(Front()->colorNum);
  if (patchPs) patchPs->Play();
  StartFlow();
}

// Returns true only if ink starts to flow. A patch of the front piece's own colour changes
// nothing, whereas a null patch counts as a different colour. currentPatch is updated even when
// the pen is empty.
bool PenController::HitPatch(PatchController* pc) {
  currentPatch = pc;
  if (Inert("HitPatch")) return false;
  Piece* f = Front();
  if (pc && f->colorNum == pc->colorNum) return false;
  StartFlow();
  SplashColour(f->colorNum);
  if (patchPs) patchPs->Play();
  return true;
}

void PenController::ExitPatch(PatchController*) {
  StopSplash();
  StopFlow();
}

void PenController::BonusInk() {
  hitBonus = true;
  StopFlow();
  for (const auto& p : pieces)
    if (p) p->flowOutAm = 0.3f;
}

void PenController::Finished() {
  StopSplash();
  StopFlow();
}

void PenController::AddPiece(std::shared_ptr<sd::Material> capsMat, int colorIs) {
  // Has to run before the insertion: StopFlow acts on the front piece, which afterwards would be
  // the new one, leaving the old one flowing.
  StopFlow();
  TrailColour(colorIs);
  if (!piecePre) {
    sd::LogWarning("PenController AddPiece: no piecePre");
    return;
  }
  sd::GameObject* o = sd::Instantiate(*piecePre, penCont ? penCont.get() : &gameObject());
  Piece* np = o ? o->GetComponent<Piece>() : nullptr;
  if (!np) {
    sd::LogWarning("PenController AddPiece: piecePre has no Piece");
    if (o) sd::Destroy(o);
    return;
  }
  // Only the existing pieces move up to make room; the new one joins the list after this loop.
  for (const auto& p : pieces)
    if (p) p->MoveUp();
  np->Setup(std::move(capsMat), colorIs);
  pieces.insert(pieces.begin(), np);
  np->FlowOut(this);
  SplashColour(colorIs);
  if (patchPs) patchPs->Play();
  for (const auto& p : pieces)
    if (p) p->MoveDownFlow();
}

// ------------------------------------------------------------------ barriers

void PenController::AddPieceToFallBack(Piece* thisPiece) { piecesToRemove.push_back(thisPiece); }

void PenController::BarrierExit() { hasHitBarrier = false; }

// Erases from pieces, so a caller must not be iterating over that list when it calls this.
void PenController::BreakOff(Piece* p, bool isTop) {
  p->HitBarrier(isTop);
  std::erase_if(pieces, [p](const sd::Ref<Piece>& q) { return q.get() == p; });
}

void PenController::HitTopRunOut() {
  // Shared with HitBarrierRunOut: after either hit both are ignored until BarrierExit clears the
  // latch.
  if (hasHitBarrier) return;
  hasHitBarrier = true;
  hasHitTop = true;
  StopFlow();
  // Loops over a copy, so changes to piecesToRemove during BreakOff cannot disturb it. References
  // whose piece is already gone are skipped.
  for (const auto& p : std::vector<sd::Ref<Piece>>(piecesToRemove))
    if (p) BreakOff(p.get(), true);
  piecesToRemove.clear();
  if (pieces.empty()) StopSplash();
}

void PenController::HitBarrierRunOut() {
  if (hasHitBarrier) return;
  if (line) line->emitting = false;
  hasHitBarrier = true;
  StopFlow();
  for (const auto& p : std::vector<sd::Ref<Piece>>(piecesToRemove))
    if (p) BreakOff(p.get(), false);
  // With nothing left the run is over and no drop starts. The main player finishes directly, while
  // another player is called by operation name, and only if it offers that operation.
  if (pieces.empty()) {
    StopSplash();
    if (!carPlayer) return;
    if (carPlayer->isMain)
      carPlayer->Finished(!hitBonus, false);
    else if (sd::FindOperation(*carPlayer, "OtherFinished"))
      sd::CallOperation(*carPlayer, "OtherFinished", {});
    return;
  }
  StartDrop();
}

void PenController::HitBarrier(float hitScaleZ) {
  // Only a deeper hit than the previous one has an effect, so repeated reports of the same depth
  // do not break further pieces.
  if (hitScaleZ > lastHitScaleZ) {
    if (line) line->emitting = false;
    biggestHitScale = std::max(biggestHitScale, hitScaleZ);
    // A hit as deep as the pen is long breaks no pieces here; it sets downStarted, which makes
    // StartDrop return for as long as it stays set.
    if (biggestHitScale >= static_cast<float>(pieces.size())) {
      downStarted = true;
    } else {
      const int depth = static_cast<int>(hitScaleZ);
      // Collected first because BreakOff shortens pieces and would shift the indices. A hitScaleZ
      // of 2.7 on 5 pieces gives depth 2, so entries 0 and 1 break and three remain.
      std::vector<Piece*> hit;
      for (int i = 0; i < depth && i < static_cast<int>(pieces.size()); ++i)
        if (Piece* p = pieces[static_cast<size_t>(i)].get(); p && !p->hasHit) hit.push_back(p);
      for (Piece* p : hit) BreakOff(p, false);
      StartDrop();
    }
  }
  lastHitScaleZ = hitScaleZ;
}

void PenController::StartDrop() {
  if (downStarted) return;
  downStarted = true;
  DownRoutine = StartRoutine(MoveDownRout());
}

// Runs in three stages after the hit: at 0.1 s the pieces move down and the hit records reset, at
// 0.3 s the trail and flow restart, and at 1.3 s the removal list is emptied. The front piece is
// fetched again after each wait, because it may have changed or gone meanwhile.
sd::Routine PenController::MoveDownRout() {
  co_await sd::Wait(0.1f);
  if (Piece* f = Front()) {
    const float a = f->transform().localPosition().z;
    const float b = f->transform().localScale().z;
    // If the front piece rested at z 0 with length 1 and the new front has z 2 and length 0.4,
    // each piece receives 2 and 0.6.
    for (const auto& p : pieces)
      if (p) p->MoveDown(a - p1StartPos, p1StartScaleZ - b);
  }
  downStarted = false;
  biggestHitScale = 0;
  lastHitScaleZ = 0;
  co_await sd::Wait(0.2f);
  if (Piece* f = Front()) {
    // The old trail stays drawn in the level; a fresh one starts at the tip.
    if (line && carPlayer) line->gameObject().SetParent(carPlayer->gameObject().parent(), true);
    if (newLine) {
      sd::GameObject* o = sd::Instantiate(*newLine, penCont ? penCont.get() : &gameObject());
      if (sd::TrailRenderer* tr = o ? o->GetComponent<sd::TrailRenderer>() : nullptr) {
        // Assigned before TrailColour, which writes to line; the other way round, the old trail
        // would be recoloured.
        line = tr;
        TrailColour(f->colorNum);
        tr->startWidth = trailWidth;
        tr->endWidth = trailWidth;
        tr->emitting = true;
      }
    }
    StartRunOut();
  }
  co_await sd::Wait(1);
  piecesToRemove.clear();
}

// ------------------------------------------------------------------ slicer

void PenController::Slicer(float sliceAmY) {
  if (penBody) {
    sd::Transform& b = penBody->transform();
    sd::Vec3 sc = b.localScale();
    // The length is five times the height gap: a slice at y 3 with the body at y 1 gives 10. The
    // absolute value keeps it from going negative when the slice is below.
    sc.z = std::fabs(sliceAmY - b.position().y) * 5;
    b.SetLocalScale(sc);
  }
  if (!slicePrefab) return;
  sd::GameObject* s = sd::Instantiate(*slicePrefab, penCont ? penCont.get() : &gameObject());
  if (!s) return;
  // Moved out of the pen to the player's parent, so the slice does not travel with the pen.
  if (carPlayer) s->SetParent(carPlayer->gameObject().parent(), true);
  sd::Vec3 p = s->transform().position();
  p.y = sliceAmY;
  s->transform().SetPosition(p);
}

}  // namespace game
