/*
 * Moves a bonus marker between its home position and world height 0, and tilts a cylinder when
 * hit. Awake records the home position, so it must run before a show or hide can put the marker
 * back.
 */
#include "ui/BonusController.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/tween/Tween.h"

namespace game {

void BonusController::Describe(sd::TypeBuilder<BonusController>& t) {
  SD_FIELDS(t, bonusAm);
  SD_OPS(t, ShowMultiplier, HideMultiplier);
}

void BonusController::Awake() { origMultiplier = transform().position(); }

void BonusController::ShowMultiplier() {
  // Ends a show still in progress, so its late return home can't cut the new one short.
  StopRoutine(running_);
  running_ = StartRoutine(ShowRout());
}

sd::Routine BonusController::ShowRout() {
  co_await sd::Wait(1);
  sd::Vec3 p = transform().position();
  p.y = 0;
  transform().SetPosition(p);
  co_await sd::Wait(3);
  transform().SetPosition(origMultiplier);
}

void BonusController::HideMultiplier() { transform().SetPosition(origMultiplier); }

void BonusPointsController::Describe(sd::TypeBuilder<BonusPointsController>& t) {
  SD_FIELDS(t, cylinderMaster, bonusAm);
  SD_OPS(t, Hit);
}

void BonusPointsController::Hit() {
  if (cylinderMaster) sd::Tween::RotateTo(cylinderMaster, {77, 0, 0}).Time(0.3f).Ease(sd::Ease::Linear);
}

}  // namespace game
