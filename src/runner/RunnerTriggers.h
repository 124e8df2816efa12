#pragma once
// The runner's trigger components. Each sits on a child object of the runner
// with a trigger volume; when a level object's collider enters or leaves the
// volume, the component tests the other object's tag or name in a fixed
// order and calls one operation of the runner (or of the level object). The
// first matching test wins; tests with an extra condition that does not hold
// fall through to the ones below them.
//
// Tags and names are the level template's contract (docs/levels.md).

#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class BeachBallController;
class CarPlayer;

// The runner's main volume: floors, finish line, fall trigger, letters and
// bonus signs. Named "BackTrigger" on a runner that another one may push.
class CarTrigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;
  bool crowdBool = true;
  int floorsHit = 0;  // floor volumes the runner is inside

  void OnTriggerEnter(sd::Collider& other) override;
  void OnTriggerExit(sd::Collider& other) override;

  // The crowd finish's timed contacts (runner/PeopleTriggers.cpp).
  sd::Routine BeachBallRout(sd::Ref<BeachBallController> bb);
  sd::Routine CrowdJumpRout(sd::Ref<BeachBallController> bb);

  static void Describe(sd::TypeBuilder<CarTrigger>& t);
};

// The car container's volume, two levels below the runner: the finish lean,
// side falls, fail pads and windows. Its finish flag is its own.
class CarContPlayer : public sd::Component {
 public:
  bool hasFinished = false;
  bool hasDeath = false;
  sd::Ref<CarPlayer> carPlayer;  // found on creation on the grandparent

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  // The side fall: rolls the container over and sinks it.
  sd::Routine RoteToDeathSide(std::string tagIs);

  static void Describe(sd::TypeBuilder<CarContPlayer>& t);
};

// A second volume of the runner (bridges).
class NormalTrigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;
  int barriersHit = 0;  // barrier pieces ("EnPiece", "TopPiece") the runner is inside

  void OnTriggerEnter(sd::Collider& other) override;
  void OnTriggerExit(sd::Collider& other) override;
  // One barrier piece fewer; leaving the last one is the runner's BarrierExit.
  void LeaveBarrierPiece();

  static void Describe(sd::TypeBuilder<NormalTrigger>& t);
};

// Knocks bricks loose and stops the runner at a brick wall.
class BrickBigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;

  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<BrickBigger>& t);
};

// Stops the runner at a brick wall, at most once a second.
class BrickHitter : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;
  bool allowBrick = true;

  void OnTriggerEnter(sd::Collider& other) override;
  void AllowBrickAgain();

  static void Describe(sd::TypeBuilder<BrickHitter>& t);
};

}  // namespace game
