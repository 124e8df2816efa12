/*
 * Turns trigger contacts into calls on the runner, choosing the call by the other object's name or
 * tag. The arm's trigger keeps its runner in a field and does nothing without one, while the zone
 * looks the runner up on the object that entered.
 */
#include "tools/RigTriggers.h"

#include "platform/physics/Collider.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/reflect/Value.h"
#include "platform/services/Log.h"
#include "runner/CarPlayer.h"
#include "tools/LasersController.h"
#include "tools/ObjClose.h"

namespace game {

// ------------------------------------------------------------------ NoodleTrigger

void NoodleTrigger::Describe(sd::TypeBuilder<NoodleTrigger>& t) { SD_FIELDS(t, carPlayer, lasersController); }

void NoodleTrigger::OnTriggerEnter(sd::Collider& other) {
  if (!carPlayer) return;
  const std::string& n = other.gameObject().name();
  if (n == "Slicer") {
    const sd::Vec3 p = other.transform().position();
    sd::Log("Slicer enter ", p.x);
    // The cut is passed on as the slicer's world height; x goes only to the log.
    carPlayer->Slicer(p.y);
  } else if (n == "SideRails") {
    carPlayer->SideRailsEnter();
  } else if (n == "RailEnd") {
    carPlayer->RailEndHit();
  }
}

void NoodleTrigger::OnTriggerExit(sd::Collider& other) {
  if (!carPlayer) return;
  const std::string& n = other.gameObject().name();
  if (n == "Chipper")
    carPlayer->ChipperOff();
  else if (n == "SideRails")
    carPlayer->SideRailsExit();
}

// ------------------------------------------------------------------ PhysicsTrigger

void PhysicsTrigger::Describe(sd::TypeBuilder<PhysicsTrigger>& t) {}

void PhysicsTrigger::OnTriggerEnter(sd::Collider& other) {
  sd::GameObject& obj = other.gameObject();
  // Objects whose objActive is false are left as they are.
  if (obj.CompareTag("PickupObj"))
    if (ObjClose* oc = obj.GetComponent<ObjClose>(); oc && oc->objActive) oc->MakePhysical();
  if (obj.name() == "CarPlayer") {
    carPlayer = obj.GetComponent<CarPlayer>();
    // An object with the right name but no CarPlayer component is ignored.
    if (carPlayer && !carPlayer->hasFinished) carPlayer->Died();
  }
}

}  // namespace game
