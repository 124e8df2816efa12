#pragma once
// FixedDeltaTime: sets the physics step length while its object lives
// (0.005 s, 200 steps a second, by default) and puts the step it found back
// when its object is removed, so a level's rate never outlives the level.

#include "platform/scene/Component.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class FixedDeltaTime : public sd::Component {
 public:
  float fixedDeltaTimeValue = 0.005f;

  void Start() override;
  void OnDestroy() override;

  static void Describe(sd::TypeBuilder<FixedDeltaTime>& t);

 private:
  float previous_ = 0;  // 0: it has not set the step
};

}  // namespace game
