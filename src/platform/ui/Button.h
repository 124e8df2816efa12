#pragma once
// Button: invokes its `onClick` bindings on a click, a press and a release both
// on this button's object (the release may follow a drag). A button that is
// not interactable, disabled or inactive at the release takes no click; it
// still catches the press, so nothing beneath it gets it.

#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<EventBinding> onClick;

  static void Describe(TypeBuilder<Button>& t);

  bool HandlesPointer() const override { return true; }
  // Whether a press now would click it.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  // Runs the click bindings when the button is interactable; true when it was.
  bool Click();
  // Held between a press on it and the release.
  bool pressed() const { return pressed_; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace sd
