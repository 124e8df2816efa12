/*
 * Answers the press and release of colour buttons. Either one switches off the button's
 * interactable flag and plays the same sound; a release first disables the ButtonController on the
 * button's parent. Both handlers return at once while Manager's allowShot is false, so a button
 * touched then stays as it is.
 */
#include "core/ColorPicker.h"

#include "audio/AudioManager.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "platform/anim/Animator.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"
#include "platform/ui/Button.h"
#include "ui/ButtonController.h"

namespace game {

void ColorPicker::Describe(sd::TypeBuilder<ColorPicker>& t) {
  SD_FIELDS(t, levelManager, allButtons, buttonControllers);
  SD_OPS(t, ButtonClicked, ButtonUnClicked);
}

void ColorPicker::Awake() { anim = GetComponent<sd::Animator>(); }

void ColorPicker::MakeNonInteractable(sd::GameObject* button) {
  sd::Button* b = button ? button->GetComponent<sd::Button>() : nullptr;
  if (b) {
    b->interactable = false;
  } else if (!warnedButton_) {
    // Set on the first bad button, so repeated presses log the warning once per picker.
    warnedButton_ = true;
    sd::LogWarning("ColorPicker: a colour button has no Button: " + (button ? button->name() : std::string("none")));
  }
}

void ColorPicker::ButtonClicked(sd::GameObject* button) {
  const Manager& m = *Manager::instance;
  // A press counts only with controlType 1; a release is tested for allowShot alone.
  if (!m.allowShot || m.controlType != 1) return;
  MakeNonInteractable(button);
  if (AudioManager* audio = Audio()) audio->Play("ColorChoose");
}

void ColorPicker::ButtonUnClicked(sd::GameObject* button) {
  if (!Manager::instance->allowShot) return;
  const sd::GameObject* parent = button ? button->parent() : nullptr;
  if (ButtonController* bc = parent ? parent->GetComponent<ButtonController>() : nullptr)
    bc->DisableButton();
  else if (!warnedController_) {
    warnedController_ = true;
    sd::LogWarning("ColorPicker: the parent of a colour button has no ButtonController: " +
                   (button ? button->name() : std::string("none")));
  }
  MakeNonInteractable(button);
  if (AudioManager* audio = Audio()) audio->Play("ColorChoose");
}

}  // namespace game
