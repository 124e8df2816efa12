#pragma once
// ColorPicker: the colour choice panel of the HUD. Each colour button sits on
// an object whose parent carries a ButtonController; the buttons' press and
// release events are bound to ButtonClicked and ButtonUnClicked with the
// pressed object. They answer only while the player may act.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
class Animator;
}  // namespace sd

namespace game {

class ButtonController;
class LevelManager;

class ColorPicker : public sd::Component {
 public:
  sd::Ref<LevelManager> levelManager;
  sd::Ref<sd::Animator> anim;  // found on creation
  std::vector<sd::Ref<ButtonController>> allButtons;
  std::vector<sd::Ref<ButtonController>> buttonControllers;

  static void Describe(sd::TypeBuilder<ColorPicker>& t);
  void Awake() override;

  // Press of a colour button (its object), in the colour-button scheme only.
  void ButtonClicked(sd::GameObject* button);
  // Release of a colour button: the button stops listening.
  void ButtonUnClicked(sd::GameObject* button);

 private:
  void MakeNonInteractable(sd::GameObject* button);
  bool warnedButton_ = false;
  bool warnedController_ = false;
};

}  // namespace game
