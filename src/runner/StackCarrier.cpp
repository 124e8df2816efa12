/*
 * Animates a carried stack by spawning copies of a template block on timers, and shrinks an egg
 * until its target size ends the run. The three stack routines read the top block's colId once at
 * the start and count in a local from there, so the letter they finish on depends on that first
 * reading. They pass through Ready first, then test activeCell again after their waits, because it
 * may be gone by then. The egg starts a tween and a delayed check together, linked by
 * ongoingScale.
 */
#include "runner/StackCarrier.h"

#include <algorithm>
#include <cstdlib>

#include "core/Manager.h"
#include "level_objects/RoadCell.h"
#include "platform/assets/Instantiate.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "runner/CarPlayer.h"

namespace game {

// ------------------------------------------------------------------ BoxCarrierCont

void BoxCarrierCont::Describe(sd::TypeBuilder<BoxCarrierCont>& t) {
  SD_FIELDS(t, roadCellPre, activeCell);
  SD_OPS(t, GoingUp, IncreaseAlpha, DecreaseAlpha);
}

bool BoxCarrierCont::Ready(const char* what) {
  if (activeCell && roadCellPre) return true;
  sd::LogWarning(std::string("BoxCarrierCont ") + gameObject().path() + ": " + what +
                 " needs a top block (activeCell) and a block template (roadCellPre)");
  return false;
}

RoadCell* BoxCarrierCont::NewBlock(sd::Vec3 localPos, int n) {
  // Both refs are dereferenced here without a test, so a caller must have passed Ready.
  sd::Pose pose{localPos, activeCell->transform().localRotation(), sd::Space::Self};
  sd::GameObject* copy = sd::Instantiate(*roadCellPre, &gameObject(), pose);
  RoadCell* cell = copy->GetComponent<RoadCell>();
  if (!cell) {
    sd::LogWarning("BoxCarrierCont " + gameObject().path() + ": the block template has no RoadCell");
    return nullptr;
  }
  cell->Assign(n, 0, false, 0);
  return cell;
}

sd::Routine BoxCarrierCont::GoingUp(int amIs) {
  if (!Ready("a climb")) co_return;
  int n = activeCell->colId;
  if (amIs <= 0) {
    activeCell->Assign(n, 0, false, 0);
    co_return;
  }
  // The block laid and the top block show the same n, and the top block drops to the next value
  // one wait later. From colId 5 with amIs 3, blocks 5, 4 and 3 are laid and the closing Assign
  // leaves 2.
  for (int i = 0; i < amIs; ++i) {
    if (!activeCell) co_return;
    RoadCell* block = NewBlock({0, 0, 0}, n);
    activeCell->Assign(n, 0, false, 0);
    if (block) block->StartGoingUp();
    --n;
    co_await sd::Wait(0.16f);
  }
  if (activeCell) activeCell->Assign(n, 0, false, 0);
}

sd::Routine BoxCarrierCont::IncreaseAlpha(int amIs) {
  if (!Ready("adding blocks")) co_return;
  int n = activeCell->colId + 1;
  activeCell->ActiveIncrease();
  sd::Log("Am is --- ", amIs);
  for (int i = 0; i < amIs; ++i) {
    if (!activeCell) co_return;
    // Held as a Ref because the block may be destroyed during the wait before StartIncrease. From
    // colId 5 with amIs 2 the new blocks show 6 and 7.
    sd::Ref<RoadCell> block = NewBlock({0, 7, 0}, n);
    ++n;
    co_await sd::Wait(0.07f);
    if (block) block->StartIncrease();
    co_await sd::Wait(0.2f);
  }
}

void BoxCarrierCont::DecreaseAlpha(int amIs) {
  sd::Log("Decreasing ....  amIs ", amIs);
  StartRoutine(DecreaseRout(amIs));
}

sd::Routine BoxCarrierCont::DecreaseRout(int amIs) {
  if (!Ready("losing blocks")) co_return;
  int n = activeCell->colId;
  activeCell->ActiveDecrease();
  sd::Log("Am is --- ", amIs);
  // |amIs| without overflow: the smallest int counts as the largest.
  const int count = amIs == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(amIs);
  for (int i = 0; i < count; ++i) {
    if (!activeCell) co_return;
    RoadCell* block = NewBlock({0, 0, 0}, n);
    --n;
    if (block) block->StartDecrease();
    co_await sd::Wait(0.07f);
  }
  // Unlike in a climb, the top block gets its new number once, after the last throw: from colId 5
  // with amIs -3, blocks 5, 4 and 3 fly off and it ends on 2.
  if (activeCell) activeCell->Assign(n, 0, false, 0);
}

// ------------------------------------------------------------------ EggCont

void EggCont::Describe(sd::TypeBuilder<EggCont>& t) {
  SD_FIELDS(t, ongoingScale);
  SD_OPS(t, Reduce);
}

void EggCont::Awake() {
  if (sd::GameObject* p = gameObject().parent()) carPlayer = p->GetComponent<CarPlayer>();
  origScale = transform().localScale();
}

void EggCont::Reduce() {
  const sd::Vec3 s = transform().localScale();
  // Left unclamped and set before the routine starts, since ReduceRout decides on the aimed size:
  // after its 1 s wait the 2 s tween is only half done. An x scale of 20 aims at 15 and fails, 21
  // aims at 16 and goes on.
  ongoingScale = s.x - 5;
  // An egg shrinks to nothing, never through it.
  const sd::Vec3 to{std::max(0.0f, s.x - 5), std::max(0.0f, s.y - 5), std::max(0.0f, s.z - 5)};
  sd::Tween::ScaleTo(&gameObject(), to).Time(2).Ease(sd::Ease::Linear);
  sd::Log("Reduce ");
  StartRoutine(ReduceRout());
}

sd::Routine EggCont::ReduceRout() {
  co_await sd::Wait(1);
  if (ongoingScale <= 15) {
    sd::Log("Finishing up here ", transform().localScale().z);
    // A second runner's egg leaves the player's camera alone.
    if (carPlayer && carPlayer->isMain) Manager::instance->cameraStarted = false;
    co_await sd::Wait(1);
    if (carPlayer)
      carPlayer->Finished(true, false);
    else
      sd::LogWarning("EggCont " + gameObject().path() + " has no CarPlayer on its parent: its failure ends nothing");
  }
  co_await sd::Wait(2.1f);
}

}  // namespace game
