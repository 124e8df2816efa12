#pragma once
// The level progress indicator: a row of circles between two levels with an
// arrow at the present stage, and the level-up sequence ("LevelUp" sound, a
// bobbing icon, flashing captions) for the moment a level is passed.

#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Image;
class RectTransform;
class Text;
}  // namespace sd

namespace game {

class ColorFlashing;

// One circle of the indicator.
class Circle : public sd::Component {
 public:
  sd::Ref<sd::GameObject> arrow;       // this circle's arrow text (may be shared)
  sd::Ref<sd::RectTransform> arrowRt;  // found on arrow
  sd::Ref<sd::Text> arrowText;         // found on arrow
  sd::Ref<sd::Image> img;              // found on the circle
  sd::Ref<sd::Text> text;              // found on child 0: the number

  static void Describe(sd::TypeBuilder<Circle>& t);
  void Awake() override;

  void Setup(bool sCirc, bool eCirc, int iter);
  void SetupNext(bool sCirc, bool eCirc, int iter);
};

class ProgressCircleController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> circles;
  sd::Ref<sd::GameObject> arrow;
  sd::Ref<sd::GameObject> levelUp;
  sd::Ref<sd::Text> levelUpText;  // found on levelUp
  sd::Ref<sd::GameObject> levelUpIcon;
  sd::Ref<sd::Text> levelUpIconText;  // found on levelUpIcon
  sd::Ref<ColorFlashing> lUpIcCf;     // found on levelUpIcon
  sd::Vec3 origIconPos{0};
  sd::Ref<sd::GameObject> newChal;
  sd::Ref<sd::Text> newChalText;            // found on newChal
  sd::Ref<ColorFlashing> newChalCf;         // found on newChal
  std::vector<sd::Ref<Circle>> circleList;  // built on creation

  static void Describe(sd::TypeBuilder<ProgressCircleController>& t);
  void Awake() override;

  void Setup(bool fromLevelUp);
  void NextLevelAnimation();

 private:
  sd::Routine LevelUpRout();
};

}  // namespace game
