/*
 * Shows the result panel in two steps over the shared Manager totals. Setup must come first: it
 * fixes the fill from the total before this level, then hides and locks the button. UpdateMeter
 * adds the level's rings on a win and starts meterFillRout, which decides the award from Setup's
 * value and unlocks the button after a win or a fail alike.
 */
#include "ui/LevelComplete.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/Text.h"
#include "ui/UiHelpers.h"

namespace game {

void LevelComplete::Describe(sd::TypeBuilder<LevelComplete>& t) {
  SD_FIELDS(t, ringMeter, buttonText, character, buttonImage, button, justCollText, justCollOutline, toGoText,
            titleText, meterImage, zoneColor, normalColor, failColor, meterFillAm);
  SD_OPS(t, Setup, UpdateMeter, HideAll);
}

void LevelComplete::Awake() {
  if (sd::Image* meter = meterImage.get()) meter->SetFillAmount(0);
  for (auto* text : {&justCollText, &toGoText}) {
    if (sd::Text* p = text->get()) p->text = "";
    ui::SetAlpha(*text, 0);
  }
  ui::SetAlpha(buttonImage, 0);
  ui::SetAlpha(buttonText, 0);
  ui::SetAlpha(character, 0);
}

void LevelComplete::Start() {
  ui::SetAlpha(buttonImage, 0);
  ui::SetAlpha(buttonText, 0);
}

void LevelComplete::Setup(bool fail) {
  const Manager& m = *Manager::instance;
  // A ringLimit of 0 gives an empty meter instead of a division by zero. The cast keeps the
  // fraction: 380 of 400 gives 0.95, where integer division would give 0.
  currentMeterFillAm = m.ringLimit != 0 ? static_cast<float>(m.totalRings) / static_cast<float>(m.ringLimit) : 0.0f;
  if (sd::Image* meter = meterImage.get()) meter->SetFillAmount(currentMeterFillAm);
  ui::SetAlpha(character, 0);
  sfxIter = 0;
  if (sd::Text* label = buttonText.get()) label->text = fail ? "RETRY" : "NEXT";
  if (sd::Image* img = buttonImage.get()) img->color = fail ? failColor : normalColor;
  if (sd::Button* b = button.get()) b->interactable = false;
  ui::SetAlpha(buttonImage, 0);
  ui::SetAlpha(buttonText, 0);
}

void LevelComplete::UpdateMeter(bool fail) {
  if (!fail) {
    Manager& m = *Manager::instance;
    sd::Log("Manager.instance.ringLimit ", m.ringLimit);
    m.totalRings += m.collectedRings;
    if (sd::Text* t = justCollText.get()) t->text = "+" + std::to_string(m.collectedRings);
    // From a total of 380 with 30 collected and a limit of 400, the total becomes 410 and left is
    // -10, shown as a bare "0". The award then waits for the next Setup, where 410 / 400 is above
    // 1 if the limit is unchanged.
    const int left = m.ringLimit - m.totalRings;
    if (sd::Text* t = toGoText.get()) t->text = left < 0 ? std::string("0") : std::to_string(left) + " TO GO";
    ui::Fade(toGoText, 1, 0.2f);
    ui::Fade(justCollText, 1, 0.2f);
  }
  StartRoutine(meterFillRout(fail));
}

sd::Routine LevelComplete::meterFillRout(bool fail) {
  co_await sd::Wait(0.1f);
  // The award looks at the meter as it stood when the screen opened.
  if (!fail && currentMeterFillAm >= 1) {
    if (sd::Text* t = toGoText.get()) t->text = "NEW CHARACTER!";
    if (AudioManager* audio = Audio()) audio->Play("NewZone");
    // Clears the rings UpdateMeter has just added too, so no surplus carries over.
    Manager::instance->totalRings = 0;
    const int c = sd::PlayerPrefs::GetInt("character");
    // Steps through 0 to 3 and wraps: 2 becomes 3, and 3 or a value out of range becomes 0.
    sd::PlayerPrefs::SetInt("character", c < 0 || c >= 3 ? 0 : c + 1);
  }
  if (sd::Button* b = button.get()) b->interactable = true;
  ui::Fade(buttonText, 1, 0.2f);
  co_await sd::Wait(0.2f);
}

void LevelComplete::HideAll() {
  ui::SetAlpha(toGoText, 0);
  ui::SetAlpha(justCollText, 0);
  ui::SetAlpha(buttonImage, 0);
  ui::SetAlpha(buttonText, 0);
}

}  // namespace game
