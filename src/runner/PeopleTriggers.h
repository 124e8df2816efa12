#pragma once
// The runner's people volumes: the catcher that picks people up, and the two
// sea volumes that lay the bridge (the fold trigger, moved back one row
// length per row laid) and end it (the front trigger, on leaving the sea).

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CarPlayer;

class PickupCatcher : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;

  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<PickupCatcher>& t);
};

class FoldTrigger : public sd::Component {
 public:
  static constexpr float kRowStep = 40;  // how far back it moves per row laid

  sd::Ref<CarPlayer> carPlayer;
  sd::Vec3 origLocalPos{0};  // its local position on creation

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<FoldTrigger>& t);
};

class FrontTrigger : public sd::Component {
 public:
  sd::Ref<CarPlayer> carPlayer;

  void OnTriggerExit(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<FrontTrigger>& t);
};

}  // namespace game
