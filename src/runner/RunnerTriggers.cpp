#include "runner/RunnerTriggers.h"

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "level_objects/BrickController.h"
#include "level_objects/PotController.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "runner/CarPlayer.h"

namespace game {

namespace {

bool HasTag(const sd::Collider& c, std::string_view tag) { return c.gameObject().CompareTag(tag); }
bool HasName(const sd::Collider& c, std::string_view name) { return c.gameObject().name() == name; }

template <class T>
T* OnParent(const sd::Collider& c) {
  sd::GameObject* p = c.gameObject().parent();
  return p ? p->GetComponent<T>() : nullptr;
}

void PlaySound(const char* name) {
  if (AudioManager* a = Audio()) a->Play(name);
}

}  // namespace

// ------------------------------------------------------------------ CarTrigger

void CarTrigger::Describe(sd::TypeBuilder<CarTrigger>& t) {
  SD_FIELDS(t, carPlayer, crowdBool);
}

void CarTrigger::OnTriggerEnter(sd::Collider& other) {
  CarPlayer& cp = *carPlayer;
  if (HasTag(other, "LetterTrigger")) {
    sd::Log("Hit LetterTrigger -----");
    cp.LetterTriggerHit();
  } else if (HasTag(other, "Patch")) {
    // Patches act when the runner leaves them.
  } else if (HasName(other, "EnPieceOld")) {
    other.SetEnabled(false);
  } else if (HasName(other, "FallTrigger")) {
    other.SetEnabled(false);
    cp.Finished(true, false);
  } else if (HasTag(other, "FloorRunningTrigger")) {
    sd::Log("FloorRunningTrigger ----- Enter floorsHit ", floorsHit);
    ++floorsHit;
  } else if (HasTag(other, "BonusSign") && !cp.hitBonus) {
    sd::Log("BonusSign -----");
    cp.hitBonus = true;
  } else if (HasName(other, "FinishTrigger") && !cp.hasFinished) {
    cp.hasFinished = true;
    if (cp.isMain) {
      cp.CrossedFinish();
      PlaySound("FinishLine");
    }
  }
}

void CarTrigger::OnTriggerExit(sd::Collider& other) {
  if (HasTag(other, "DiverTrigger") || HasTag(other, "CrowdTrigger") || HasTag(other, "OnCrowdTrigger")) {
    // Crowd volumes need nothing on the way out.
  } else if (HasTag(other, "FloorRunningTrigger")) {
    --floorsHit;
    sd::Log("FloorRunningTrigger EXITTT ----- floorsHit ", floorsHit);
    if (floorsHit == 0) carPlayer->FallOffEdgeDeath();
  }
}

// ------------------------------------------------------------------ CarContPlayer

void CarContPlayer::Describe(sd::TypeBuilder<CarContPlayer>& t) {
  SD_FIELDS(t, hasFinished, hasDeath);
}

void CarContPlayer::Awake() {
  if (sd::GameObject* p = gameObject().parent())
    if (sd::GameObject* gp = p->parent()) carPlayer = gp->GetComponent<CarPlayer>();
}

void CarContPlayer::OnTriggerEnter(sd::Collider& other) {
  if (HasName(other, "FinishTrigger") && !hasFinished) {
    hasFinished = true;
    carPlayer->FinishedSetLean();
  } else if ((HasTag(other, "DeathRight") || HasTag(other, "DeathLeft")) && !hasDeath) {
    hasDeath = true;
    Manager::instance->cameraStarted = false;
    StartRoutine(RoteToDeathSide(other.gameObject().tag()));
  } else if (HasName(other, "FailPad") && !hasFinished) {
    hasFinished = true;
    carPlayer->Finished(true, false);
  } else if (HasName(other, "WindowTrigger") && hasFinished) {
    if (PotController* pot = OnParent<PotController>(other)) pot->BreakGlass();
    PlaySound("Glass");
    carPlayer->Finished(false, false);
  }
}

sd::Routine CarContPlayer::RoteToDeathSide(std::string tagIs) {
  co_await sd::Wait(0.2f);
  const sd::Vec3 target{0, 0, tagIs == "DeathRight" ? 179.0f : -179.0f};
  sd::Log("roteTodeathSide  ---   " + tagIs + "  ", target);
  sd::Tween::RotateTo(&gameObject(), target).Local().Time(4).Ease(sd::Ease::Linear);
  sd::Tween::MoveTo(&gameObject()).Local().Y(-500).Time(4).Ease(sd::Ease::Linear);
}

// ------------------------------------------------------------------ NormalTrigger

void NormalTrigger::Describe(sd::TypeBuilder<NormalTrigger>& t) { SD_FIELDS(t, carPlayer); }

void NormalTrigger::OnTriggerEnter(sd::Collider& other) {
  if (HasName(other, "BridgeTrigger")) {
    sd::Log("Hit BridgeTrigger -----");
    carPlayer->BridgeTrigger();
  }
}

// ------------------------------------------------------------------ brick triggers

void BrickBigger::Describe(sd::TypeBuilder<BrickBigger>& t) { SD_FIELDS(t, carPlayer); }

void BrickBigger::OnTriggerEnter(sd::Collider& other) {
  if (!HasTag(other, "Brick")) return;
  if (BrickController* brick = other.gameObject().GetComponent<BrickController>()) brick->HitBrick();
  if (Manager::instance->allPpl.size() <= 5 && !carPlayer->hasEnded) carPlayer->BrickStop();
}

void BrickHitter::Describe(sd::TypeBuilder<BrickHitter>& t) {
  SD_FIELDS(t, carPlayer, allowBrick);
  SD_OPS(t, AllowBrickAgain);
}

void BrickHitter::OnTriggerEnter(sd::Collider& other) {
  if (!HasTag(other, "Brick") || !allowBrick) return;
  allowBrick = false;
  Invoke("AllowBrickAgain", 1);
  carPlayer->BrickStop();
}

void BrickHitter::AllowBrickAgain() { allowBrick = true; }

}  // namespace game
