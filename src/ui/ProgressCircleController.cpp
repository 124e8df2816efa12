/*
 * Switches a row of circles between its ordinary look and a level-up look. Setup gives the
 * ordinary one; NextLevelAnimation gives the other, starts the captions and icon moving, and
 * leaves LevelUpRout to return to Setup after about three seconds. The numbers and the arrow's
 * place come from the Manager, so its level fields must be up to date before either call.
 */
#include "ui/ProgressCircleController.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Globals.h"
#include "core/Manager.h"
#include "platform/services/Log.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/ColorFlashing.h"
#include "ui/ProgressCircleGameController.h"
#include "ui/UiHelpers.h"

namespace game {

void Circle::Describe(sd::TypeBuilder<Circle>& t) { SD_FIELDS(t, arrow); }

void Circle::Awake() {
  if (arrow) {
    arrowRt = arrow->GetComponent<sd::RectTransform>();
    arrowText = arrow->GetComponent<sd::Text>();
  }
  img = GetComponent<sd::Image>();
  if (gameObject().childCount() > 0) text = gameObject().GetChild(0)->GetComponent<sd::Text>();
}

// With realLevel 4 the first circle shows 5 and the last 6. A middle circle at or before the
// present stage pulls the arrow to itself. Circles are set up from left to right, so with a shared
// arrow the last match wins: interLevel 1 matches circles 1 and 2, and the arrow stays at 2.
void Circle::Setup(bool sCirc, bool eCirc, int iter) {
  const Manager& m = *Manager::instance;
  // SetupNext hides the arrow text, so it has to be shown again here.
  ui::SetAlpha(arrowText, 1);
  if (sCirc) {
    if (sd::Text* t = text.get()) t->text = std::to_string(m.realLevel + 1);
  } else if (eCirc) {
    if (sd::Text* t = text.get()) t->text = std::to_string(m.realLevel + 2);
  } else if (iter - 1 <= m.interLevel) {
    if (sd::GameObject* a = arrow.get()) {
      sd::Vec3 p = a->transform().position();
      // Only x is taken from the circle; the arrow keeps its own height and depth.
      p.x = transform().position().x;
      a->transform().SetPosition(p);
    }
  }
}

void Circle::SetupNext(bool sCirc, bool eCirc, int iter) { SetupNextCircle(arrowText, img, text, sCirc, eCirc); }

void ProgressCircleController::Describe(sd::TypeBuilder<ProgressCircleController>& t) {
  SD_FIELDS(t, circles, arrow, levelUp, levelUpIcon, newChal);
  SD_OPS(t, Setup, NextLevelAnimation);
}

void ProgressCircleController::Awake() {
  sd::Log("Prog Circle awake --- ");
  if (levelUp) levelUpText = levelUp->GetComponent<sd::Text>();
  if (levelUpIcon) {
    levelUpIconText = levelUpIcon->GetComponent<sd::Text>();
    lUpIcCf = levelUpIcon->GetComponent<ColorFlashing>();
    // The bobbing tween moves the icon, so its resting place is kept for NextLevelAnimation to
    // start from.
    origIconPos = levelUpIcon->transform().position();
  }
  if (newChal) {
    newChalText = newChal->GetComponent<sd::Text>();
    newChalCf = newChal->GetComponent<ColorFlashing>();
  }
  ui::SetAlpha(levelUpText, 0);
  ui::SetAlpha(levelUpIconText, 0);
  ui::SetAlpha(newChalText, 0);
  // Child order matters: the first and last entries become the two level circles. Children without
  // a Circle are left out.
  circleList.clear();
  if (sd::GameObject* row = circles.get())
    for (int i = 0; i < row->childCount(); ++i)
      if (Circle* c = row->GetChild(i)->GetComponent<Circle>()) circleList.push_back(c);
}

void ProgressCircleController::Setup(bool fromLevelUp) {
  ui::SetAlpha(levelUpText, 0);
  ui::SetAlpha(levelUpIconText, 0);
  // On the way back from a level-up the newChal caption stays visible and flashing until a
  // Setup(false).
  if (!fromLevelUp) {
    ui::SetAlpha(newChalText, 0);
    if (ColorFlashing* cf = newChalCf.get()) cf->stopAnimation();
  }
  const int n = static_cast<int>(circleList.size());
  // The i != 0 test makes a lone circle count as the first, not the last.
  for (int i = 0; i < n; ++i)
    if (Circle* c = circleList[static_cast<size_t>(i)].get()) c->Setup(i == 0, i == n - 1 && i != 0, i);
  if (arrow) {
    // Scale is reset and the old tween stopped, so repeated calls do not pulse from a half-grown
    // size.
    arrow->transform().SetLocalScale(sd::Vec3(1));
    sd::Tween::Stop(arrow);
    ui::Pulse(arrow, 1.2f, 0.2f);
  }
}

void ProgressCircleController::NextLevelAnimation() {
  // Back to rest before the target is worked out; otherwise each level-up would bob 20 higher than
  // where the last one stopped.
  if (levelUpIcon) levelUpIcon->transform().SetPosition(origIconPos);
  if (AudioManager* audio = Audio()) audio->PlayDelay("LevelUp", 0.6f);
  if (levelUpIcon)
    sd::Tween::MoveTo(levelUpIcon)
        .Y(levelUpIcon->transform().position().y + 20)
        .Time(0.2f)
        .Loop(sd::Loop::PingPong)
        .Ease(sd::Ease::Linear);
  ui::Pulse(levelUp, 1.7f, 0.2f);
  ui::SetAlpha(levelUpText, 1);
  ui::SetAlpha(levelUpIconText, 1);
  ui::SetAlpha(newChalText, 1);
  if (ColorFlashing* cf = newChalCf.get()) cf->startAnimation();
  if (ColorFlashing* cf = lUpIcCf.get()) cf->startAnimation();
  sd::Log("Prog Circle Setup --- NextLevelAnimation ");
  const int n = static_cast<int>(circleList.size());
  for (int i = 0; i < n; ++i)
    if (Circle* c = circleList[static_cast<size_t>(i)].get()) c->SetupNext(i == 0, i == n - 1 && i != 0, i);
  StartRoutine(LevelUpRout());
}

sd::Routine ProgressCircleController::LevelUpRout() {
  co_await sd::Wait(3);
  sd::Log(" Bang on we are changing to the normal and can remove the icons flashing etc");
  ui::Fade(levelUpText, 0, 0.3f);
  ui::Fade(levelUpIconText, 0, 0.3f);
  // As long as the fade, because Setup sets both alphas to 0 at once and would cut it short.
  co_await sd::Wait(0.3f);
  Setup(true);
  co_await sd::Wait(0.3f);
  if (ColorFlashing* cf = lUpIcCf.get()) cf->stopAnimation();
  // The icon's ping-pong tween has no end of its own, so it runs until stopped here.
  if (levelUpIcon) sd::Tween::Stop(levelUpIcon);
  if (levelUp) sd::Tween::Stop(levelUp);
}

}  // namespace game
