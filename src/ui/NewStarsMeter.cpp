/*
 * Shows how full the star collection is and scatters an icon for each star picked up. ShowMeter
 * works from the Manager's counts, empties a full meter there and in the preferences, then starts
 * StarsAnimation, which runs on after it has returned. stopAnimation ends the flash and removes
 * the icons.
 */
#include "ui/NewStarsMeter.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/Manager.h"
#include "platform/assets/Instantiate.h"
#include "platform/math/Math.h"
#include "platform/services/Log.h"
#include "platform/services/Preferences.h"
#include "platform/services/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/ColorFlashing.h"

namespace game {

void NewStarsMeter::Describe(sd::TypeBuilder<NewStarsMeter>& t) {
  SD_FIELDS(t, meter, percent, starsContainer, starUIPre);
  SD_OPS(t, ShowMeter);
  SD_OPS(t, stopAnimation);
}

void NewStarsMeter::Awake() {
  if (meter) {
    image = meter->GetComponent<sd::Image>();
    meterCf = meter->GetComponent<ColorFlashing>();
  }
  if (percent) percentText = percent->GetComponent<sd::Text>();
  if (sd::Image* img = image.get()) img->SetFillAmount(0);
  if (sd::Text* text = percentText.get()) text->text = "0%";
}

bool NewStarsMeter::ShowMeter() {
  Manager& m = *Manager::instance;
  sd::Log("Manager.instance.starsCollected ", m.starsCollected);
  sd::Log("Manager.instance.starsLimit ", m.starsLimit);
  // A limit of 0 counts as full, which also avoids the division. 30 of 40 stars give 0.75.
  float f = m.starsLimit != 0 ? static_cast<float>(m.starsCollected) / static_cast<float>(m.starsLimit) : 1.0f;
  bool emptied = false;
  // The count drops to 0, so a surplus is not carried over: 45 of 40 leaves 0, while the bar still
  // shows 100%.
  if (f >= 1) {
    m.starsCollected = 0;
    f = 1;
    emptied = true;
  }
  // Saved after emptying, so the next launch does not find the meter full
  // and award it a second time.
  sd::PlayerPrefs::SetInt("starsCollected", m.starsCollected);
  if (sd::Image* img = image.get()) img->SetFillAmount(f);
  // Halves go to the even number: 0.125 gives 12.5 and shows 12%.
  const int p = static_cast<int>(sd::math::RoundToEven(f * 100.0f));
  sd::Log("percent ", p);
  if (sd::Text* text = percentText.get()) text->text = std::to_string(p) + "%";
  if (emptied)
    if (ColorFlashing* cf = meterCf.get()) cf->startAnimation();
  StartRoutine(StarsAnimation());
  return emptied;
}

sd::Routine NewStarsMeter::StarsAnimation() {
  co_await sd::Wait(0.5f);
  // Read after the wait; later changes to starsPickedUp do not alter the number of icons.
  const int count = Manager::instance->starsPickedUp;
  for (int i = 0; i < count; ++i) {
    if (starUIPre && starsContainer) {
      sd::GameObject* icon = sd::Instantiate(*starUIPre, starsContainer.get());
      if (sd::Text* text = icon->GetComponent<sd::Text>()) {
        // Starts invisible so that the fade has something to do. It takes 0.2 s and icons come
        // every 0.07 s, so fades overlap.
        text->SetAlpha(0);
        text->CrossFadeAlpha(1, 0.2f);
      }
      sd::Random& rng = sd::Random::Get();
      const sd::Vec2 at{rng.Range(-300.0f, 300.0f), rng.Range(-100.0f, 100.0f)};
      if (sd::RectTransform* rt = icon->GetComponent<sd::RectTransform>())
        rt->SetAnchoredPosition(at);
      else
        icon->transform().SetLocalPosition({at.x, at.y, 0});
    }
    // Outside the template check: the sound plays for each star even when no icon can be made.
    if (AudioManager* audio = Audio()) audio->PlayDelay("Star", 0.05f);
    co_await sd::Wait(0.07f);
  }
}

void NewStarsMeter::stopAnimation() {
  if (ColorFlashing* cf = meterCf.get()) cf->stopAnimation();
  if (sd::GameObject* box = starsContainer.get())
    for (int i = 0; i < box->childCount(); ++i) sd::Destroy(box->GetChild(i));
}

}  // namespace game
