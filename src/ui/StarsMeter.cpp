/*
 * Counts a value down one step per UpdateMeter call and shows it as a fill fraction and three star
 * colours. Awake finds the image and texts, so it must run before the other methods can draw.
 */
#include "ui/StarsMeter.h"

#include <algorithm>

#include "core/Manager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void StarsMeter::Describe(sd::TypeBuilder<StarsMeter>& t) {
  SD_FIELDS(t, meter, stars, starInactive, starActive, meterFullAm, meterRedAm);
  SD_OPS(t, Reset, UpdateMeter);
}

void StarsMeter::Awake() {
  if (meter) meterImage = meter->GetComponent<sd::Image>();
  starsText.clear();
  // An unset star keeps an empty slot, so indexes still match stars.
  for (const auto& s : stars) starsText.push_back(s ? sd::Ref<sd::Text>(s->GetComponent<sd::Text>()) : nullptr);
  ShowFill();
}

void StarsMeter::ShowFill() {
  if (sd::Image* img = meterImage.get()) img->SetFillAmount(meterFullAm != 0 ? meterRedAm / meterFullAm : 0.0f);
}

void StarsMeter::SetStar(size_t i, const sd::Color& c) {
  if (i < starsText.size())
    if (sd::Text* t = starsText[i].get()) t->color = c;
}

void StarsMeter::Reset() {
  if (sd::Image* img = meterImage.get()) img->SetFillAmount(1);
  meterRedAm = 20;
  for (size_t i = 0; i < 3; ++i) SetStar(i, starActive);
}

void StarsMeter::UpdateMeter() {
  Manager& m = *Manager::instance;
  meterRedAm = std::max(0.0f, meterRedAm - 1);
  // The tests are cumulative: at 4 all three hold, and the last one leaves starsInPlay at 0.
  if (meterRedAm < 18) {
    SetStar(2, starInactive);
    m.starsInPlay = 2;
  }
  if (meterRedAm < 12) {
    SetStar(1, starInactive);
    m.starsInPlay = 1;
  }
  if (meterRedAm < 5) {
    SetStar(0, starInactive);
    m.starsInPlay = 0;
  }
  ShowFill();
}

}  // namespace game
