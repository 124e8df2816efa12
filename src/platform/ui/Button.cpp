/*
 * Tracks the press between pointer events and runs the click bindings, which the event system
 * reaches through Click after delivering OnPointerUp.
 */
#include "platform/ui/Button.h"

#include "platform/ui/PointerEventData.h"

namespace sd {

void Button::Describe(TypeBuilder<Button>& t) {
  SD_FIELDS(t, interactable, onClick);
  SD_OPS(t, Click);
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  InvokeAll(onClick);
  return true;
}

void Button::OnPointerDown(const PointerEventData&) { pressed_ = true; }
void Button::OnPointerUp(const PointerEventData&) { pressed_ = false; }

}  // namespace sd
