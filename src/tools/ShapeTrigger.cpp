/*
 * Records which grid cells a start shape covers and moves the held shape in and out of its slot.
 * CaptureStart resets the counts, shows the chosen shape and opens the capture; until
 * EndCaptureStart closes it, each tagged cell that enters is switched off, copied and counted. The
 * totals live in the shared Manager, which must exist before a capture begins. The grid controller
 * switches its cells' colliders back on, so that the next capture can meet them again.
 */
#include "tools/ShapeTrigger.h"

#include "core/Globals.h"
#include "core/Manager.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"

namespace game {

// ------------------------------------------------------------------ PercentCell

void PercentCell::Describe(sd::TypeBuilder<PercentCell>& t) {
  SD_OPS(t, ActivateCell, DeactivateCell, HitCell, SetupTriggerCell);
}

void PercentCell::Awake() {
  bc = GetComponent<sd::BoxCollider>();
  meshRenderer = GetComponent<sd::MeshRenderer>();
  // The renderer is switched off even when there is no shared cell material to assign.
  if (sd::MeshRenderer* r = meshRenderer.get()) {
    if (Globals::instance && Globals::instance->cellMat) r->SetMaterial(Globals::instance->cellMat);
    r->SetEnabled(false);
  }
}

void PercentCell::ActivateCell() {
  if (bc) bc->SetEnabled(true);
}

void PercentCell::DeactivateCell() {
  if (bc) bc->SetEnabled(false);
}

// ------------------------------------------------------------------ PercentGridController

void PercentGridController::Describe(sd::TypeBuilder<PercentGridController>& t) {
  SD_FIELDS(t, startAm, capturingStart);
  SD_OPS(t, CaputureStart, EndCaptureStart, ActivateCells);
}

// Cells are gathered row by row, so with full rows of 4, child 2 of row 1 lands at index 1 * 4 + 2
// = 6. A child without a PercentCell is skipped and takes no index.
void PercentGridController::Awake() {
  percentCells.clear();
  const sd::GameObject& root = gameObject();
  for (int i = 0; i < root.childCount(); ++i) {
    const sd::GameObject* row = root.GetChild(i);
    for (int j = 0; j < row->childCount(); ++j)
      if (PercentCell* c = row->GetChild(j)->GetComponent<PercentCell>()) percentCells.push_back(c);
  }
}

// Undoes the switch-off that HitCell applied to captured cells.
void PercentGridController::ActivateCells() {
  for (const auto& c : percentCells)
    if (c) c->ActivateCell();
}

void PercentGridController::CaputureStart() {
  capturingStart = true;
  startAm = 0;
  ActivateCells();
}

void PercentGridController::EndCaptureStart() { ActivateCells(); }

// ------------------------------------------------------------------ ShapeTrigger

void ShapeTrigger::Describe(sd::TypeBuilder<ShapeTrigger>& t) {
  SD_FIELDS(t, triggerCellPre, triggerCont, startCont);
  SD_OPS(t, DestroyShape, CaptureStart, EndCaptureStart);
}

void ShapeTrigger::Awake() {
  startShapes.clear();
  if (!startCont) return;
  // The first two children are not start shapes. With 5 children the list holds 3 entries, and
  // startShapes[0] is child 2, so a shape number is an index into this list and not a child index.
  for (int i = 2; i < startCont->childCount(); ++i) startShapes.push_back(startCont->GetChild(i));
}

// A null st skips the upper bound, as there is no list to measure against. With 3 start shapes, 2
// is returned as it is, while 3 or -2 gives -1 and a warning; -1 itself means no shape and passes
// silently.
int ShapeTrigger::CurrentShapeNum(const ShapeTrigger* st) {
  const int n = Manager::instance->currentShapeNum;
  if (n == -1) return -1;
  const bool tooHigh = st && n >= static_cast<int>(st->startShapes.size());
  if (n < -1 || tooHigh) {
    sd::LogWarning("Manager.instance.currentShapeNum " + std::to_string(n) + " names no start shape; counted as -1");
    return -1;
  }
  return n;
}

void ShapeTrigger::DestroyShape() {
  for (const auto& c : triggerCells)
    if (c) sd::Destroy(&c->gameObject());
  triggerCells.clear();
}

void ShapeTrigger::CaptureStart() {
  Manager& m = *Manager::instance;
  sd::Log("ShapeTrigger - CaptureStart ", triggerCont ? triggerCont->childCount() : 0);
  sd::Log("Manager.instance.currentShapeNum ", m.currentShapeNum);
  sd::Log("startShapes.Count ", static_cast<int>(startShapes.size()));
  m.targetShapeSize = 0;
  m.totalPlayerColliders = 0;
  // All shapes are hidden before one is shown, so a shape left active by an earlier capture cannot
  // add its cells to this one.
  for (const auto& s : startShapes)
    if (s) s->SetActive(false);
  const int n = CurrentShapeNum(this);
  if (n != -1 && startShapes[static_cast<size_t>(n)]) startShapes[static_cast<size_t>(n)]->SetActive(true);
  if (startCont) startCont->SetActive(true);
  // This only empties the list; the cell objects themselves are destroyed by DestroyShape.
  triggerCells.clear();
  capturingStart = true;
}

void ShapeTrigger::EndCaptureStart() {
  if (startCont) startCont->SetActive(false);
  capturingStart = false;
}

void ShapeTrigger::OnTriggerEnter(sd::Collider& other) {
  if (!capturingStart || !other.gameObject().CompareTag("GridCollider")) return;
  if (PercentCell* cell = other.gameObject().GetComponent<PercentCell>()) Capture(*cell);
}

void ShapeTrigger::Capture(PercentCell& cell) {
  // Several colliders of the shape may touch the cell in one physics step.
  if (cell.bc && !cell.bc->enabled()) return;
  // The collider goes off before the copy is made, because the check above relies on it to reject
  // further touches of the same cell. A cell hit without a template is therefore switched off but
  // not counted.
  cell.HitCell();
  if (!triggerCellPre) {
    sd::LogWarning("ShapeTrigger: no triggerCellPre");
    return;
  }
  sd::GameObject* parent = triggerCont ? triggerCont.get() : &gameObject();
  sd::GameObject* copy = sd::Instantiate(*triggerCellPre, parent, cell.transform().position(), sd::Quat(1, 0, 0, 0));
  if (!copy) return;
  if (PercentCell* pc = copy->GetComponent<PercentCell>()) {
    pc->SetupTriggerCell();
    triggerCells.push_back(pc);
  }
  Manager& m = *Manager::instance;
  // Both totals rise together, once per copy made; a failed copy returns earlier and leaves them
  // alone.
  ++m.targetShapeSize;
  ++m.totalPlayerColliders;
}

// ------------------------------------------------------------------ VisualShapeHolder

void VisualShapeHolder::Describe(sd::TypeBuilder<VisualShapeHolder>& t) {
  SD_FIELDS(t, visualShape);
  SD_OPS(t, LoadShape, LoadShapeRout, UnloadShape);
}

// The template child's local pose is remembered as the resting pose that later shapes are brought
// to.
void VisualShapeHolder::Awake() {
  sd::GameObject* c = gameObject().GetChild(0);
  if (!c) return;
  visualShape = c;
  visPos = c->transform().localPosition();
  visRotation = c->transform().localEulerAngles();
  visScale = c->transform().localScale();
}

void VisualShapeHolder::LoadShape(sd::GameObject* newShape) {
  visualShape = newShape;
  StartRoutine(LoadShapeRout());
}

// Lifts the shape by 3 in its present parent's space, then moves it under this holder and glides
// it to the stored position. Rotation and scale are set at once, and only the position is tweened.
sd::Routine VisualShapeHolder::LoadShapeRout() {
  if (!visualShape) co_return;
  const float y = visualShape->transform().localPosition().y + 3;
  sd::Tween::MoveTo(visualShape).Local().Y(y).Time(0.3f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.3f);
  // Checked again because the shape may have gone during the wait.
  if (!visualShape) co_return;
  visualShape->SetParent(&gameObject(), true);
  visualShape->transform().SetLocalEulerAngles(visRotation);
  visualShape->transform().SetLocalScale(visScale);
  sd::Tween::MoveTo(visualShape, visPos).Local().Time(0.3f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.3f);
}

void VisualShapeHolder::UnloadShape() {
  if (!visualShape) return;
  const float z = visualShape->transform().localPosition().z - 5;
  sd::Tween::MoveTo(visualShape).Local().Z(z).Time(1).Ease(sd::Ease::EaseOutSine);
}

}  // namespace game
