#pragma once
#include "platform/scene/Component.h"

namespace sd {
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

// OverallTrigger: wakes the crowd as it passes. A crowd member's
// "OnCrowdTrigger" volume entering it plays the member's crowd animation 0;
// leaving plays animation 1.
class OverallTrigger : public sd::Component {
 public:
  void OnTriggerEnter(sd::Collider& other) override;
  void OnTriggerExit(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<OverallTrigger>& t) {}

 private:
  void PlayOn(sd::Collider& other, int animation);
};

}  // namespace game
