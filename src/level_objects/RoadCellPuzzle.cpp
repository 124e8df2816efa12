// The road cell's puzzle grid role: generator hooks, neighbours, the hop,
// pushes, colour flows, highlights and hits.
#include <algorithm>
#include <cmath>

#include "audio/AudioManager.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "level_objects/PuzzleGrid.h"
#include "level_objects/RoadCell.h"
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {

constexpr float kMinSpeed = 0.05f;  // the shortest hop, in seconds

bool Holds(const std::vector<sd::Ref<RoadCell>>& list, const RoadCell* cell) {
  return std::any_of(list.begin(), list.end(), [cell](const sd::Ref<RoadCell>& c) { return c.get() == cell; });
}

}  // namespace

float RoadCell::SafeSpeed(float s) { return (std::isfinite(s) && s > kMinSpeed) ? s : kMinSpeed; }

// ------------------------------------------------------------------ generator calls

void RoadCell::Create(int incId, const std::vector<sd::Ref<RoadCell>>& allCellsIs, int rIs, int cIs, int vIs) {
  r = rIs;
  c = cIs;
  v = vIs;
  allCells = allCellsIs;
  idIs = incId;
}

void RoadCell::CreateBridge() {
  if (mr && bridgeMat) mr->SetMaterial(bridgeMat);
}

void RoadCell::SetSleeper() {
  if (canvas) canvas->SetActive(false);
  isSleeper = true;
  if (bc) bc->SetTrigger(true);
  if (mr) mr->SetEnabled(false);
}

void RoadCell::SetSideTriggers(bool on) {
  for (const sd::Ref<sd::Collider>& side : sideTrigs)
    if (side) side->SetEnabled(on);
}

void RoadCell::CapSides() {
  onSidesList.clear();
  SetSideTriggers(true);
}

void RoadCell::SetBound(const std::string& boundName) { onSidesList.push_back(boundName); }

void RoadCell::SetActiveBound(const std::string& boundName) { onActiveList.push_back(boundName); }

void RoadCell::SetNeighbour(const std::string& side, RoadCell* nCellIs) {
  if (side == "x")
    neighsArray[0] = nCellIs;
  else if (side == "x1")
    neighsArray[1] = nCellIs;
}

// ------------------------------------------------------------------ the hop

void RoadCell::FirstMove(RoadCell* toCell) {
  if (!toCell) {
    sd::LogWarning("RoadCell " + gameObject().path() + ": FirstMove has no cell to hop onto");
    return;
  }
  blockChain.clear();
  colIdCounter = origColId = colId;
  Animation = lastAnimation = 0;
  toCellIs = toCell;
  currentTo = &toCell->gameObject();
  roteCounter = -180;
  const bool running = moveBullet;
  moveBullet = true;
  if (!running) StartRoutine(HopRout());
}

void RoadCell::HopToNeighbour() {
  if (moveBullet || !gameObject().activeInHierarchy()) return;  // one chain at a time
  FirstMove(GetNeigh());
}

sd::Routine RoadCell::HopRout() {
  while (moveBullet) {
    HopStep(sd::Time::deltaTime());
    if (!moveBullet) break;
    co_await sd::NextFrame();
  }
}

void RoadCell::HopStep(float dt) {
  if (!moveBullet) return;
  speed = SafeSpeed(speed * speedFac);
  float a = Animation + dt;
  // A hop ends when its time wraps; a sum that misses `speed` by rounding alone still wraps.
  if (a >= speed - 1e-5f) a = std::max(0.0f, a - speed * std::floor((a + 1e-5f) / speed));
  Animation = a;

  if (Animation < lastAnimation) {
    moveBullet = false;
    RoadCell* landed = toCellIs.get();
    if (!landed || !currentTo) {
      gameObject().SetActive(false);
      return;
    }
    transform().SetPosition(currentTo->transform().position());
    landed->Assign(colIdCounter, 0, false, 0);
    blockChain.push_back(landed);
    colIdCounter += 1;
    currentFrom = &landed->gameObject();
    RoadCell* next = landed->GetNeigh();
    toCellIs = next;
    Manager& m = *Manager::instance;
    m.blocksMatched += 1;
    if (!m.puzzleWon && m.blocksCount > 0 && m.blocksMatched >= m.blocksCount) {
      // Merges raise the count too, so it may pass blocksCount: the grid wins once.
      m.puzzleWon = true;
      sd::Log("Lvelfinished");
      StartRoutine(LevelFinishedRout());
    }
    if (AudioManager* audio = Audio()) audio->PlayDelay("RestCell", 0.07f);
    // A missing cell, a hole, or a cell the chain already coloured (a
    // neighbour cycle) ends the chain.
    if (!next || next->isSleeper || next == this || Holds(blockChain, next)) {
      gameObject().SetActive(false);
      return;
    }
    ResetJumpSeq();
  }

  const sd::Vec3 from = currentFrom ? currentFrom->transform().position() : origPosition;
  const sd::Vec3 to = currentTo ? currentTo->transform().position() : from;
  const float t = Animation / speed;
  sd::Vec3 p = from + (to - from) * t;
  p.y += 4 * jumpTime * t * (1 - t);
  transform().SetPosition(p);
  lastAnimation = Animation;
}

void RoadCell::ResetJumpSeq() {
  Assign(colIdCounter, 0, false, 0);
  Animation = lastAnimation = 0;
  currentTo = toCellIs ? &toCellIs->gameObject() : nullptr;
  sd::Tween::Stop(&gameObject());
  sd::Tween::RotateTo(&gameObject(), sd::Vec3{0, 0, roteCounter})
      .Local()
      .Time(std::max(speed - 0.1f, 0.0f))
      .Ease(sd::Ease::Linear);
  moveBullet = true;
  roteCounter -= 180;
}

void RoadCell::HitReset() {
  moveBullet = false;
  sd::Tween::Stop(&gameObject());
  gameObject().SetActive(true);
  Assign(cellNum, 0, false, 0);
  // A hopper with a start marker goes back to the marker, which moves with
  // a grid that rides along; without one, to where it was made.
  transform().SetPosition(currentFromOrig ? currentFromOrig->transform().position() : origPosition);
  transform().SetLocalEulerAngles(origLocalRote);
  currentFrom = currentFromOrig;
  Manager& m = *Manager::instance;
  for (const sd::Ref<RoadCell>& cell : blockChain) {
    m.blocksMatched = std::max(0, m.blocksMatched - 1);
    if (cell) cell->Assign(kEmpty, 0, false, 0);
  }
  // Each colour is taken back once: a second reset finds nothing to take.
  blockChain.clear();
}

void RoadCell::LevelFinished() { StartRoutine(LevelFinishedRout()); }

sd::Routine RoadCell::LevelFinishedRout() {
  sd::Log("Level fibn rout");
  sd::Log("Level fibn rout 2");
  if (AudioManager* audio = Audio()) audio->Play("AllMatched2048");
  if (levelManager) levelManager->LevelFinished(false, -1);
  sd::Log("Level fibn rout 2");
  AudioManager::Vibrate(sd::HapticType::Heavy, sd::HapticType::Selection);
  co_await sd::Wait(0.5f);
  co_await sd::Wait(0.3f);
}

void RoadCell::PlayRestCell() {
  if (AudioManager* audio = Audio()) audio->Play("RestCell");
}

// ------------------------------------------------------------------ pushes and flows

void RoadCell::MoveTowards(RoadCell* secCell) {
  origLocalPos = transform().localPosition();
  Push(dirIs, secCell);
}

void RoadCell::Push(std::string dirIsIn, RoadCell* secCell) {
  SetSideTriggers(false);
  origLocalPos = transform().localPosition();
  StartRoutine(RemoveHighlightsRout(secCell));
  pushDir_ = std::move(dirIsIn);
  StartRoutine(PushSlideRout());
}

sd::Routine RoadCell::RemoveHighlightsRout(RoadCell* secCell) {
  sd::Ref<RoadCell> other = secCell;
  co_await sd::Wait(0.2f);
  UnHighLightCell();
  if (other) other->UnHighLightCell();
}

sd::Routine RoadCell::PushSlideRout() {
  const std::string dir = pushDir_;
  co_await sd::NextFrame();
  co_await sd::Wait(0.1f);
  isPushing = true;
  sd::Vec3 step{0};
  if (dir == "x")
    step.x = 120;
  else if (dir == "x1")
    step.x = -120;
  else if (dir == "z")
    step.z = 120;
  else if (dir == "z1")
    step.z = -120;
  else if (dir == "y")
    step.y = 120;
  else if (dir == "y1")
    step.y = -120;
  sd::Tween::MoveTo(&gameObject(), transform().localPosition() + step).Local().Time(slideTime).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.5f);
}

void RoadCell::NumberDropped() {
  sd::Log("NumberDropped -- start flow");
  connectedCells.clear();
  StartRoutine(FlowRout(this));
}

void RoadCell::NextFlow(int colIdIn, RoadCell* origin) {
  if (!origin) return;
  // A flow stops where it has been, and where the next letter would pass "Z".
  if (this == origin || Holds(origin->connectedCells, this) || colIdIn + 1 > 25) return;
  origin->connectedCells.push_back(this);
  Assign(colIdIn + 1, -1, false, 0);
  sd::Log("NumberDropped -- start flow");
  StartRoutine(FlowRout(origin));
}

sd::Routine RoadCell::FlowRout(RoadCell* origin) {
  sd::Ref<RoadCell> from = origin;
  co_await sd::Wait(0.2f);
  if (RoadCell* n = GetNeigh()) n->NextFlow(colId, from.get());
}

// ------------------------------------------------------------------ highlights and hits

void RoadCell::HighLightCell(int setColorIs) {
  if (!highLighter) return;
  highLighter->SetActive(true);
  if (setColorIs >= 0 && setColorIs < static_cast<int>(highlighterMats.size()) && highLighterMr &&
      highlighterMats[static_cast<size_t>(setColorIs)])
    highLighterMr->SetMaterial(highlighterMats[static_cast<size_t>(setColorIs)]);
  AudioManager::Vibrate(sd::HapticType::Light, sd::HapticType::Selection);
}

void RoadCell::UnHighLightCell() {
  if (highLighter) highLighter->SetActive(false);
}

void RoadCell::LastSelect(RoadCell* secCell) { StartRoutine(RemoveHighlightsRout(secCell)); }

void RoadCell::Hit() {
  if (rb) {
    rb->isKinematic = false;
    rb->WakeUp();
  }
  if (cellMats.size() > 4 && cellMats[4] && mr) mr->SetMaterial(cellMats[4]);
  if (particle) particle->Play();
}

void RoadCell::HitDel() {
  if (bc) bc->SetEnabled(false);
  if (particle) particle->Play();
  if (mr) mr->SetEnabled(false);
}

void RoadCell::DescribePuzzle(sd::TypeBuilder<RoadCell>& t) {
  SD_FIELDS(t, currentTo, moveBullet, jumpTime, speedFac, speed, Animation, lastAnimation, idIs, r, c, v, onSidesList,
            onActiveList, toCellIs, colIdCounter, origColId, roteCounter);
  SD_OPS(t, FirstMove, HopToNeighbour, HitReset, LevelFinished, MoveTowards, Push, NumberDropped, HighLightCell,
         UnHighLightCell, LastSelect, Hit, HitDel, PlayRestCell, CreateBridge, SetSleeper, CapSides);
}

}  // namespace game
