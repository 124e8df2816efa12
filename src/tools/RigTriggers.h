#pragma once
// The rig's trigger volumes.
//
// NoodleTrigger sits on the runner's arm and reports what the arm meets:
// "Slicer" (the pen's cut), "SideRails", "RailEnd" on entering; "Chipper" and
// "SideRails" on leaving.
//
// PhysicsTrigger is a zone in the level: pickable objects that enter it fall
// back into physics, and a runner (an object named "CarPlayer") that enters
// it dies unless it has finished.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CarPlayer;
class LasersController;

class NoodleTrigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;
  sd::Ref<LasersController> lasersController;

  void OnTriggerEnter(sd::Collider& other) override;
  void OnTriggerExit(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<NoodleTrigger>& t);
};

class PhysicsTrigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;  // the runner met last

  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<PhysicsTrigger>& t);
};

}  // namespace game
