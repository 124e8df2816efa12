/*
 * Switches a button's input on and off: DisableButton turns off only the event trigger, while
 * Reset turns the trigger back on, makes the button interactable and activates the object; empty
 * references are skipped.
 */
#include "ui/ButtonController.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void ButtonController::Describe(sd::TypeBuilder<ButtonController>& t) {
  SD_FIELDS(t, image, button, text, colorIs, eventTrigger);
  SD_OPS(t, Reset, DisableButton, Setup);
}

void ButtonController::Reset() {
  if (sd::Button* b = button.get()) b->interactable = true;
  gameObject().SetActive(true);
  if (sd::EventTrigger* e = eventTrigger.get()) e->SetEnabled(true);
}

void ButtonController::DisableButton() {
  if (sd::EventTrigger* e = eventTrigger.get()) e->SetEnabled(false);
}

}  // namespace game
