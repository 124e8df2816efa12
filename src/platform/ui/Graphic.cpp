/*
 * Runs alpha fades and answers hit tests for canvas graphics. CrossFadeAlpha records start, end
 * and duration and enters the graphic in a shared list. StepFades advances the listed graphics by
 * dt, then drops those that finished or were destroyed.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace sd {

namespace {
// Graphics with a fade under way; the canvas system steps them.
std::vector<Ref<Graphic>>& Fading() {
  static std::vector<Ref<Graphic>> list;
  return list;
}

float UnitAlpha(float a) { return std::isfinite(a) ? math::Clamp01(a) : 0.0f; }
}  // namespace

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  SD_FIELDS(t, color, raycastTarget);
  t.Op("CrossFadeAlpha", [](Graphic& g, float alpha, float duration) { g.CrossFadeAlpha(alpha, duration); });
  SD_OPS(t, SetAlpha);
}

void Graphic::CrossFadeAlpha(float alpha, float duration) {
  alpha = UnitAlpha(alpha);
  // Written as !(duration > 0) so that NaN also lands here, along with zero and negative
  // durations.
  if (!(duration > 0) || !std::isfinite(duration)) {
    fade_ = alpha;
    fadeActive_ = false;
    return;
  }
  fadeFrom_ = fade_;
  fadeTo_ = alpha;
  fadeDuration_ = duration;
  fadeElapsed_ = 0;
  if (!fadeActive_) Fading().emplace_back(this);
  fadeActive_ = true;
}

void Graphic::StepFade(float dt) {
  if (!fadeActive_) return;
  fadeElapsed_ += dt;
  // The small tolerance absorbs rounding in the summed dt, and the end value is assigned exactly
  // rather than interpolated.
  if (fadeElapsed_ >= fadeDuration_ - 1e-6f) {
    fade_ = fadeTo_;
    fadeActive_ = false;
    return;
  }
  // Fading from 1 to 0 over 2 seconds, an elapsed 0.5 gives Lerp(1, 0, 0.25) = 0.75.
  fade_ = math::Lerp(fadeFrom_, fadeTo_, fadeElapsed_ / fadeDuration_);
}

void Graphic::StepFades(float dt) {
  auto& list = Fading();
  // Stepping a fade never starts another, so the list is stable during the pass.
  for (const Ref<Graphic>& r : list) {
    Graphic* g = r.get();
    // An inactive graphic is skipped but stays listed, so its fade resumes where it paused.
    if (g && g->gameObject().activeInHierarchy()) g->StepFade(dt);
  }
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const Ref<Graphic>& r) {
                              const Graphic* g = r.get();
                              return !g || !g->fadeActive_;
                            }),
             list.end());
}

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

bool Graphic::Raycast(Vec2 screenPoint) const {
  if (!raycastTarget || !isActiveAndEnabled()) return false;
  const RectTransform* rt = rectTransform();
  return rt && rt->ContainsScreenPoint(screenPoint);
}

}  // namespace sd
