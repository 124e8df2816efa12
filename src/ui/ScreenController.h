#pragma once
// ScreenController: one screen of the interface (the start screen, the
// level-complete screen). Open and Close show and hide its object.

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace game {

class UIController;

class ScreenController : public sd::Component {
 public:
  sd::Ref<UIController> uiController;  // found on the screen's object or a parent

  static void Describe(sd::TypeBuilder<ScreenController>& t);
  void Awake() override;

  void Open();
  void Close();
  // The start screen's play button.
  void PlayTapped();
};

}  // namespace game
