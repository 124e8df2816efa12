#pragma once
// NewStarsMeter: the star collection meter with its percentage and the star
// icons that fly in for the stars picked up in a level.

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Image;
class Text;
}  // namespace sd

namespace game {

class ColorFlashing;

class NewStarsMeter : public sd::Component {
 public:
  sd::Ref<sd::GameObject> meter;
  sd::Ref<sd::Image> image;        // found on meter
  sd::Ref<ColorFlashing> meterCf;  // found on meter
  sd::Ref<sd::GameObject> percent;
  sd::Ref<sd::Text> percentText;  // found on percent
  sd::Ref<sd::GameObject> starsContainer;
  sd::Ref<sd::GameObject> starUIPre;  // template of a star icon

  static void Describe(sd::TypeBuilder<NewStarsMeter>& t);
  void Awake() override;

  // True when the meter was full and has been emptied.
  bool ShowMeter();
  sd::Routine StarsAnimation();
  void stopAnimation();

 private:
};

}  // namespace game
