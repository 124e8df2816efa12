#pragma once
// LevelComplete: the panel of the level-complete screen. After a win it adds
// the level's collectibles to the long-running collection meter, shows how
// many are still needed and, once the meter was full when the screen opened,
// awards the next character. Its one button ("NEXT" or "RETRY") stays
// unusable and invisible until the reveal has run.

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Button;
class Image;
class Outline;
class Text;
}  // namespace sd

namespace game {

class LevelComplete : public sd::Component {
 public:
  sd::Ref<sd::GameObject> ringMeter;
  sd::Ref<sd::Text> buttonText;
  sd::Ref<sd::Text> character;
  sd::Ref<sd::Image> buttonImage;
  sd::Ref<sd::Button> button;
  sd::Ref<sd::Text> justCollText;
  sd::Ref<sd::Outline> justCollOutline;
  sd::Ref<sd::Text> toGoText;
  sd::Ref<sd::Text> titleText;
  sd::Ref<sd::Image> meterImage;
  sd::Color zoneColor = sd::Color::White();
  sd::Color normalColor = sd::Color::White();
  sd::Color failColor = sd::Color::White();
  float meterFillAm = 0;
  float currentMeterFillAm = 0;
  int sfxIter = 0;

  static void Describe(sd::TypeBuilder<LevelComplete>& t);
  void Awake() override;
  void Start() override;

  void Setup(bool fail);
  void UpdateMeter(bool fail);
  void HideAll();

 private:
  sd::Routine meterFillRout(bool fail);
};

}  // namespace game
