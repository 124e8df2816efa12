#include "platform/ui/Image.h"

#include <cmath>

namespace sd {

void Image::Describe(TypeBuilder<Image>& t) {
  SD_FIELDS(t, sprite);
  t.Field("imageType", &Image::type);  // "type" names the component in templates
  SD_FIELDS(t, fillMethod, fillOrigin, fillClockwise);
  t.Field("fillAmount", &Image::fillAmount_);
  SD_FIELDS(t, cornerRadius);
  SD_OPS(t, SetFillAmount);
}

// Templates write the stored value directly, so reads clamp as well as writes.
float Image::fillAmount() const { return std::isfinite(fillAmount_) ? math::Clamp01(fillAmount_) : 0.0f; }

void Image::SetFillAmount(float amount) { fillAmount_ = std::isfinite(amount) ? math::Clamp01(amount) : 0.0f; }

}  // namespace sd
