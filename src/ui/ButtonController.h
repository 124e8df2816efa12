#pragma once
// ButtonController: one button of the colour choice panel, on the object that
// holds the button itself as a child.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
class Button;
class EventTrigger;
class Image;
class Text;
}  // namespace sd

namespace game {

class ButtonController : public sd::Component {
 public:
  sd::Ref<sd::Image> image;
  sd::Ref<sd::Button> button;
  sd::Ref<sd::Text> text;
  int colorIs = 0;
  sd::Ref<sd::EventTrigger> eventTrigger;  // the button's press and release events

  static void Describe(sd::TypeBuilder<ButtonController>& t);

  // Interactable, shown and listening again.
  void Reset();
  // Stops listening; the button stays as it looks.
  void DisableButton();
  void Setup(const std::string& colorIs) {}
};

}  // namespace game
