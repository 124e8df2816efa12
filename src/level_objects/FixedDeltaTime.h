#pragma once
// FixedDeltaTime: sets the physics step length while its object lives
// (0.005 s, 200 steps a second, by default) and puts the step it found back
// when its object is removed, so a level's rate never outlives the level.
// Several may live at once (a rebuilt level starts before the old copy is
// freed): the latest one alive rules, and the step found before the first
// comes back when the last goes, whatever order they go in.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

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
  // Drops entries whose component is gone without a removal (a closed engine).
  static void Prune();

  static inline std::vector<sd::Ref<FixedDeltaTime>> live_;  // in the order they set the step
  static inline float base_ = 0;                             // the step before the first of them
};

}  // namespace game
