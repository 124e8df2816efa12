#pragma once
// WheelsController: the runner's four wheels, each turned by a Rotate;
// SetWheelsAngle gives all four the same spin about x.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Rotate;

class WheelsController : public sd::Component {
 public:
  sd::Ref<Rotate> wheelLF, wheelRF, wheelLR, wheelRR;

  // Spin of every wheel: (degreesPerSecond, 0, 0); a missing wheel is skipped.
  void SetWheelsAngle(float degreesPerSecond);

  static void Describe(sd::TypeBuilder<WheelsController>& t);
};

}  // namespace game
