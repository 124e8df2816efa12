#include "ui/ScreenController.h"

#include "ui/UIController.h"

namespace game {

void ScreenController::Describe(sd::TypeBuilder<ScreenController>& t) {
  t.Op("Open", &ScreenController::Open);
  t.Op("Close", &ScreenController::Close);
  t.Op("PlayTapped", &ScreenController::PlayTapped);
}

void ScreenController::Awake() { uiController = GetComponentInParent<UIController>(); }

void ScreenController::Open() { gameObject().SetActive(true); }

void ScreenController::Close() { gameObject().SetActive(false); }

void ScreenController::PlayTapped() { uiController->PlayTapped(); }

}  // namespace game
