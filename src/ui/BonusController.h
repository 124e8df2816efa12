#pragma once
// Two bonus feedback objects of a level: the bonus marker (BonusController)
// drops into view for three seconds, the bonus cylinder
// (BonusPointsController) turns over when hit.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class BonusController : public sd::Component {
 public:
  int bonusAm = 1;
  sd::Vec3 origMultiplier{0};  // world position on creation

  static void Describe(sd::TypeBuilder<BonusController>& t);
  void Awake() override;

  // A second after the call the marker stands at world y 0 for three
  // seconds; a new call starts over.
  void ShowMultiplier();
  void HideMultiplier();

 private:
  sd::Routine ShowRout();
  sd::Routine running_;
};

class BonusPointsController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> cylinderMaster;  // the part that turns
  int bonusAm = 10;

  static void Describe(sd::TypeBuilder<BonusPointsController>& t);

  void Hit();
};

}  // namespace game
