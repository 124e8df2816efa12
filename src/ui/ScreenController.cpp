/*
 * Shows and hides one screen by switching its object's active flag, and passes the play button's
 * tap up to the UIController that Awake found.
 */
#include "ui/ScreenController.h"

#include "ui/UIController.h"

namespace game {

void ScreenController::Describe(sd::TypeBuilder<ScreenController>& t) { SD_OPS(t, Open, Close, PlayTapped); }

void ScreenController::Awake() { uiController = GetComponentInParent<UIController>(); }

void ScreenController::Open() { gameObject().SetActive(true); }

void ScreenController::Close() { gameObject().SetActive(false); }

void ScreenController::PlayTapped() { uiController->PlayTapped(); }

}  // namespace game
