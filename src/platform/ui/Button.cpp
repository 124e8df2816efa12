#include "platform/ui/Button.h"

#include "platform/ui/PointerEventData.h"

namespace sd {

void Button::Describe(TypeBuilder<Button>& t) {
  t.Field("interactable", &Button::interactable);
  t.Field("onClick", &Button::onClick);
  t.Op("Click", &Button::Click);
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  InvokeAll(onClick);
  return true;
}

void Button::OnPointerDown(const PointerEventData&) { pressed_ = true; }
void Button::OnPointerUp(const PointerEventData&) { pressed_ = false; }

}  // namespace sd
