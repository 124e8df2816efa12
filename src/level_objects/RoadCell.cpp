#include "level_objects/RoadCell.h"

#include "audio/AudioManager.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "level_objects/PuzzleGrid.h"
#include "platform/assets/Instantiate.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"
#include "platform/services/Log.h"
#include "platform/services/Random.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Text.h"

namespace game {

namespace {

void PlaySound(const char* name) {
  if (AudioManager* a = Audio()) a->Play(name);
}

bool ValidColId(int id) { return (id >= 0 && id <= 25) || id == RoadCell::kEmpty; }

}  // namespace

// ------------------------------------------------------------------ LabelsCont

void LabelsCont::Describe(sd::TypeBuilder<LabelsCont>& t) {
  SD_FIELDS(t, textNums, nums2048, alpha);
  SD_OPS(t, Assign);
}

void LabelsCont::Assign(int colId) {
  if (colId < 0 || colId >= static_cast<int>(alpha.size())) {
    sd::LogWarning("LabelsCont " + gameObject().path() + ": no letter for colour id " + std::to_string(colId) +
                   "; the labels keep what they show");
    return;
  }
  for (const sd::Ref<sd::Text>& text : textNums) {
    if (!text) continue;
    text->text = alpha[static_cast<size_t>(colId)];
    text->fontSize = 80;
  }
}

void StrucMan::Describe(sd::TypeBuilder<StrucMan>& t) { SD_FIELDS(t, colorNum); }

// ------------------------------------------------------------------ RoadCell

std::vector<int> RoadCell::DefaultColorInds() {
  std::vector<int> v;
  v.reserve(28);
  for (int i = 0; i < 28; ++i) v.push_back(i % 4);
  return v;
}

void RoadCell::Describe(sd::TypeBuilder<RoadCell>& t) {
  SD_FIELDS(t, emptyMat, bridgeMat, currentFrom, startCell, cellNum, labelsList, highLighter, canvas, sideTrigs,
            particlePre, cellMats, highlighterMats, isShape, deleter, colorInds, dirsAre, slideTime, colId, dirId,
            isPushing, isSleeper, origLocalPos);
  // Templates name a colour and a direction; the other two arguments have no effect.
  t.Op("Assign", [](RoadCell& c, int colIdIs, int dirIdIs) { c.Assign(colIdIs, dirIdIs, false, 0); });
  SD_OPS(t, EmptyBlock, StartIncrease, ActiveIncrease, ActiveDecrease, StartDecrease, StartGoingUp, DelMakeFree, Match);
  DescribePuzzle(t);
}

void RoadCell::Awake() {
  if (sd::Scene* scene = gameObject().scene())
    if (sd::GameObject* lm = scene->Find("LevelManager")) levelManager = lm->GetComponent<LevelManager>();
  mr = GetComponent<sd::MeshRenderer>();
  bc = GetComponent<sd::BoxCollider>();
  rb = GetComponent<sd::Rigidbody>();
  sd::GameObject* up = &gameObject();
  for (int i = 0; i < 3 && up; ++i) up = up->parent();
  if (up) strucMan = up->GetComponent<StrucMan>();

  if (particlePre) {
    sd::GameObject* fx = sd::Instantiate(*particlePre, &gameObject());
    particle = fx->GetComponent<sd::ParticleSystem>();
  }
  if (startCell) Assign(cellNum, 0, false, 0);

  origPosition = transform().position();
  origLocalRote = transform().localEulerAngles();
  currentFromOrig = currentFrom;
  for (const sd::Ref<sd::Collider>& side : sideTrigs)
    if (side) sideTrigComps.push_back(side->gameObject().GetComponent<SideTrig>());
  if (highLighter) {
    if (sd::GameObject* frame = highLighter->GetChild(0)) highLighterMr = frame->GetComponent<sd::MeshRenderer>();
    highLighter->SetActive(false);
  }
}

void RoadCell::SetLabelSetActive(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(labelsList.size())) return;
  if (LabelsCont* set = labelsList[static_cast<size_t>(index)].get()) set->gameObject().SetActive(on);
}

void RoadCell::Assign(int colIdIs, int dirIdIs, bool /*initial*/, int /*selId*/) {
  colId = colIdIs;
  if (!ValidColId(colIdIs)) {
    // The stack counts on (a climb longer than the letters left); the block
    // keeps showing what it showed.
    sd::LogWarning("RoadCell " + gameObject().path() + ": colour id " + std::to_string(colIdIs) +
                   " has no letter; the block keeps what it shows");
    return;
  }
  SetLabelSetActive(dirId, false);
  if (dirIdIs != -1) {
    if (dirIdIs < 0 || dirIdIs >= static_cast<int>(dirsAre.size())) {
      sd::LogWarning("RoadCell " + gameObject().path() + ": direction " + std::to_string(dirIdIs) +
                     " is not one of the cell's directions; the direction stays");
    } else {
      dirId = dirIdIs;
      dirIs = dirsAre[static_cast<size_t>(dirIdIs)];
    }
  }
  if (colId == kEmpty) {
    SetLabelSetActive(0, false);
    if (mr && emptyMat) mr->SetMaterial(emptyMat);
    return;
  }
  const size_t slot = static_cast<size_t>(colId);
  if (slot < colorInds.size()) {
    const int m = colorInds[slot];
    if (m >= 0 && m < static_cast<int>(cellMats.size()) && cellMats[static_cast<size_t>(m)]) {
      if (mr) mr->SetMaterial(cellMats[static_cast<size_t>(m)]);
    } else {
      sd::LogWarning("RoadCell " + gameObject().path() + ": no colour material " + std::to_string(m) +
                     " for colour id " + std::to_string(colId));
    }
  } else {
    sd::LogWarning("RoadCell " + gameObject().path() + ": colorInds has no entry for colour id " +
                   std::to_string(colId));
  }
  if (labelsList.empty()) {
    sd::LogWarning("RoadCell " + gameObject().path() + " has no label set to show its letter");
    return;
  }
  SetLabelSetActive(0, true);
  if (LabelsCont* set = labelsList[0].get()) set->Assign(colId);
}

// ------------------------------------------------------------------ block operations

void RoadCell::StartIncrease() {
  if (bc) bc->SetEnabled(true);
  sd::Tween::MoveTo(&gameObject()).Local().Y(transform().localPosition().y - 7).Time(0.3f).Ease(sd::Ease::Linear);
  isPushing = true;
}

void RoadCell::ActiveIncrease() {
  if (bc) bc->SetEnabled(true);
}

void RoadCell::ActiveDecrease() {
  if (bc) bc->SetEnabled(false);
}

void RoadCell::MoveToSpentCells() {
  sd::GameObject* spent = levelManager ? levelManager->spentCellsCont.get() : nullptr;
  // Without a level director the block is left at the scene root, where it was.
  gameObject().SetParent(spent, true);
}

void RoadCell::StartDecrease() {
  PlaySound("LoseBlock");
  MoveToSpentCells();
  if (rb) {
    rb->isKinematic = false;
    sd::Random& r = sd::Random::Get();
    const float x = r.Range(-10.0f, 10.0f);
    const float y = r.Range(10.0f, 20.0f);
    rb->AddForce({x, y, 10}, sd::ForceMode::Impulse);
    rb->WakeUp();
  }
}

void RoadCell::StartGoingUp() {
  if (bc) bc->SetEnabled(false);
  PlaySound("LoseBlock");
  Invoke("DelMakeFree", 0.06f);
}

void RoadCell::DelMakeFree() { MoveToSpentCells(); }

// ------------------------------------------------------------------ merging

void RoadCell::OnTriggerEnter(sd::Collider& other) {
  const std::string& name = other.gameObject().name();
  const bool fresh = name == "Trig2048";
  if ((!fresh && name != "Trig2048Old") || !isPushing) return;
  sd::GameObject* holder = other.gameObject().parent();
  RoadCell* into = holder ? holder->GetComponent<RoadCell>() : nullptr;
  if (into == this) return;  // a cell's own merge trigger
  if (!into) {
    sd::LogWarning("RoadCell: merge trigger " + other.gameObject().path() + " has no RoadCell on its parent");
    return;
  }
  isPushing = false;
  if (fresh) {
    MergeInto(*into);
  } else if (into->isSleeper) {
    StartRoutine(SleeperRout());
  } else if (into->colId == colId) {
    MergeInto(*into);
  } else {
    StartRoutine(NotMatchedRout());
  }
}

void RoadCell::MergeInto(RoadCell& other) {
  if (bc) bc->SetEnabled(false);
  StartRoutine(SlideInRout(&other));
  other.StartRoutine(other.MatchRout(dirIs, dirId));
}

sd::Routine RoadCell::SlideInRout(RoadCell* into) {
  sd::Tween::MoveTo(&gameObject(), into->transform().localPosition()).Local().Time(0.2f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.2f);
  gameObject().SetActive(false);
}

// The sliding cell's direction is handed over for the puzzle grid; a match
// on the stack keeps the receiving cell's own.
sd::Routine RoadCell::MatchRout(std::string /*dirIsIn*/, int /*dirIdIn*/) {
  co_await sd::Wait(0.2f);
  Match();
}

void RoadCell::Match() {
  for (const sd::Ref<sd::Collider>& side : sideTrigs)
    if (side) side->SetEnabled(false);
  Manager& m = *Manager::instance;
  m.blocksMatched += 1;
  PlaySound("MatchBlock");
  AudioManager::Vibrate(sd::HapticType::Medium, sd::HapticType::Selection);
  // Every merge counts one letter up; an id past "Z" keeps its look (Assign warns).
  colId += 1;
  Assign(colId, -1, false, 0);
  if (m.blocksCount == m.blocksMatched + 1) sd::Log("We are done here we have a complete set --- ");
}

sd::Routine RoadCell::NotMatchedRout() {
  sd::Tween::MoveTo(&gameObject(), origLocalPos).Local().Time(0.1f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.2f);
}

sd::Routine RoadCell::SleeperRout() {
  co_await sd::Wait(0.1f);
  sd::Tween::MoveTo(&gameObject(), origLocalPos).Local().Time(0.2f).Ease(sd::Ease::Linear);
  co_await sd::Wait(0.4f);
  if (levelManager) levelManager->TuteSelect();
}

}  // namespace game
