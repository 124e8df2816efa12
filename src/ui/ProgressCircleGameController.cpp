/*
 * Shows progress through the level being played: Update copies the Manager's progress into the bar
 * each frame, and Setup numbers the two end circles. Circles are gathered once, in Awake, so
 * children added to the row later are not seen. SetupNextCircle is a free function because Circle
 * in the other display uses it too.
 */
#include "ui/ProgressCircleGameController.h"

#include <string>

#include "core/Globals.h"
#include "core/Manager.h"
#include "platform/services/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/ColorFlashing.h"
#include "ui/UiHelpers.h"

namespace game {

void GameCircle::Describe(sd::TypeBuilder<GameCircle>& t) { SD_FIELDS(t, arrowRt, arrowText); }

void GameCircle::Awake() {
  // The child order is fixed: image at 0, number at 1. A missing child leaves its reference empty.
  if (gameObject().childCount() > 0) img = gameObject().GetChild(0)->GetComponent<sd::Image>();
  if (gameObject().childCount() > 1) text = gameObject().GetChild(1)->GetComponent<sd::Text>();
}

// With realLevel 0 the first circle shows 1 and the last 2. A middle circle keeps its text, and
// iter is not used.
void GameCircle::Setup(bool sCirc, bool eCirc, int iter) {
  const int realLevel = Manager::instance->realLevel;
  sd::Text* number = text.get();
  if (!number) return;
  if (sCirc)
    number->text = std::to_string(realLevel + 1);
  else if (eCirc)
    number->text = std::to_string(realLevel + 2);
}

// Numbers are one lower than in Setup: with realLevel 5 the ends show 5 and 6, where Setup shows 6
// and 7.
void SetupNextCircle(const sd::Ref<sd::Text>& arrowText, const sd::Ref<sd::Image>& img, const sd::Ref<sd::Text>& text,
                     bool sCirc, bool eCirc) {
  const int realLevel = Manager::instance->realLevel;
  const Globals* g = Globals::instance.get();
  // Without Globals the last level's colour falls back to white, while the end circle keeps the
  // colour it has.
  const sd::Color last = g ? g->lastLevel.uiColor : sd::Color::White();
  ui::SetAlpha(arrowText, 0);
  if (sCirc) {
    if (sd::Image* i = img.get()) i->color = last;
    if (sd::Text* t = text.get()) t->text = std::to_string(realLevel);
  } else if (eCirc) {
    if (sd::Text* t = text.get()) t->text = std::to_string(realLevel + 1);
    if (g) {
      sd::Log("Setting the next level uiColor", g->currentLevel);
      if (sd::Image* i = img.get()) i->color = g->currentLevel.uiColor;
    }
  } else if (sd::Image* i = img.get()) {
    i->color = last;
  }
}

void GameCircle::SetupNext(bool sCirc, bool eCirc, int iter) { SetupNextCircle(arrowText, img, text, sCirc, eCirc); }

void ProgressCircleGameController::Describe(sd::TypeBuilder<ProgressCircleGameController>& t) {
  SD_FIELDS(t, circles, arrow, levelUp, levelUpIcon, newChal, levelUpText, levelUpIconText, lUpIcCf, newChalText,
            newChalCf, meter, meterBg);
  SD_OPS(t, Setup);
}

void ProgressCircleGameController::Awake() {
  if (meter) meterImage = meter->GetComponent<sd::Image>();
  if (sd::Image* m = meterImage.get()) m->SetFillAmount(0);
  circleList.clear();
  if (sd::GameObject* row = circles.get())
    for (int i = 0; i < row->childCount(); ++i)
      if (GameCircle* c = row->GetChild(i)->GetComponent<GameCircle>()) circleList.push_back(c);
}

// currentPercent goes in unscaled, so despite its name it is a fraction, with 1 for a full bar.
void ProgressCircleGameController::Update() {
  if (sd::Image* m = meterImage.get())
    if (Manager* mgr = Manager::instance.get()) m->SetFillAmount(mgr->currentPercent);
}

void ProgressCircleGameController::Setup() {
  // Holds only until the next Update writes the Manager's value again.
  if (sd::Image* m = meterImage.get()) m->SetFillAmount(0);
  if (circleList.empty()) return;
  // With one circle it is both the first and the last: the second call wins.
  if (GameCircle* first = circleList.front().get()) first->Setup(true, false, 0);
  if (GameCircle* last = circleList.back().get()) last->Setup(false, true, 0);
}

}  // namespace game
