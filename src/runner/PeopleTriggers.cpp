#include "runner/PeopleTriggers.h"

#include "core/Manager.h"
#include "level_objects/BeachBallController.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "runner/MoveablePlayer.h"
#include "runner/RunnerTriggers.h"
#include "runner/SpreadCont.h"

namespace game {

// ------------------------------------------------------------------ PickupCatcher

void PickupCatcher::Describe(sd::TypeBuilder<PickupCatcher>& t) { SD_FIELDS(t, carPlayer); }

void PickupCatcher::OnTriggerEnter(sd::Collider& other) {
  sd::GameObject& o = other.gameObject();
  if (o.CompareTag("PickupPerson")) {
    MoveablePlayer* person = o.GetComponent<MoveablePlayer>();
    if (!person) {
      sd::LogWarning("PickupCatcher: \"PickupPerson\" " + o.path() + " has no MoveablePlayer");
      return;
    }
    if (person->pickedUp) return;
    person->pickedUp = true;
    carPlayer->HitPickupPerson(person);
  } else if (o.CompareTag("Brick")) {
    // Bricks knock people off by themselves.
  }
}

// ------------------------------------------------------------------ FoldTrigger

void FoldTrigger::Describe(sd::TypeBuilder<FoldTrigger>& t) { SD_FIELDS(t, carPlayer); }

void FoldTrigger::Awake() { origLocalPos = transform().localPosition(); }

void FoldTrigger::OnTriggerEnter(sd::Collider& other) {
  if (other.gameObject().name() != "SeaTrigger" || !carPlayer->foldTriggerOn) return;
  Manager::instance->allowShot = false;
  sd::Log("Hit SeaTrigger -----");
  // With no bridge rows left there is nothing to lay: the trigger stays where
  // it is and does not re-arm, so a sea it still overlaps is not met again.
  const SpreadCont* sc = carPlayer->spreadCont.get();
  if (!sc || sc->movePlayerListRows.empty()) return;
  other.SetEnabled(false);
  sd::Vec3 p = transform().localPosition();
  p.z -= kRowStep;
  transform().SetLocalPosition(p);
  carPlayer->DumpRow();
  // Re-armed: if the moved trigger still overlaps the sea, it enters again and
  // lays the next row.
  other.SetEnabled(true);
}

// ------------------------------------------------------------------ FrontTrigger

void FrontTrigger::Describe(sd::TypeBuilder<FrontTrigger>& t) { SD_FIELDS(t, carPlayer); }

void FrontTrigger::OnTriggerExit(sd::Collider& other) {
  if (other.gameObject().name() != "SeaTrigger") return;
  sd::Log("Hit exit SeaTrigger -----");
  // An ending met over the sea keeps the drag pad closed.
  if (!carPlayer->LevelOver()) Manager::instance->allowShot = true;
  carPlayer->EndOfDump();
}

// ------------------------------------------------------------------ CarTrigger's crowd routines

sd::Routine CarTrigger::BeachBallRout(sd::Ref<BeachBallController> bb) {
  co_await sd::Wait(0.01f);
  carPlayer->BeachBallPause();
  co_await sd::Wait(0.05f);
  if (bb) bb->Hit();
  co_await sd::Wait(0.05f);
  carPlayer->BeachBallHit();
}

sd::Routine CarTrigger::CrowdJumpRout(sd::Ref<BeachBallController> bb) {
  co_await sd::Wait(0.01f);
  co_await sd::Wait(0.05f);
  co_await sd::Wait(0.05f);
  if (!bb) co_return;
  carPlayer->CrowdJumpHit(bb->transform().position().y, bb->goingDown);
}

}  // namespace game
