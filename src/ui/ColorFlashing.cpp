/*
 * Drives one colour target from a gradient sampled at the Manager's colorPercent. Awake looks up
 * the possible targets on its own object, sourceInt picks the one Apply writes, and gradientAni
 * switches the sampling done each frame. The stop methods differ in the colour they leave behind.
 */
#include "ui/ColorFlashing.h"

#include "core/Manager.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace game {

void ColorFlashing::Describe(sd::TypeBuilder<ColorFlashing>& t) {
  SD_FIELDS(t, sourceInt, gradient, gradientAni, origColor, strobeDuration, objIs);
  SD_OPS(t, startAnimation, stopAnimation, stopAniKeepColor, stopAni);
}

void ColorFlashing::Awake() {
  textIs = GetComponent<sd::Text>();
  imageIs = GetComponent<sd::Image>();
  srIs = GetComponent<sd::SpriteRenderer>();
  rend = GetComponent<sd::Renderer>();
}

void ColorFlashing::Start() { timeIs = 1; }

void ColorFlashing::Update() {
  if (!gradientAni) return;
  const Manager* m = Manager::instance.get();
  if (!m || m->regTap) return;
  // The sample position comes from the meter, so at colorPercent 0.5 the gradient's midpoint shows
  // for as long as the meter stays there.
  Apply(gradient.Evaluate(m->colorPercent));
}

void ColorFlashing::Apply(const sd::Color& c) {
  switch (sourceInt) {
    case 0:
      if (sd::Text* t = textIs.get()) t->color = c;
      break;
    case 1:
      if (sd::Image* i = imageIs.get()) i->color = c;
      break;
    case 2:
      if (sd::SpriteRenderer* s = srIs.get()) s->color = c;
      break;
    default: break;  // no source: nothing is coloured
  }
}

void ColorFlashing::startAnimation() { gradientAni = true; }

void ColorFlashing::stopAnimation() {
  gradientAni = false;
  Apply(origColor);
}

void ColorFlashing::stopAniKeepColor() { gradientAni = false; }

// Whitens the renderer's material, not the target sourceInt selects, which keeps its last gradient
// colour.
void ColorFlashing::stopAni() {
  gradientAni = false;
  if (sd::Renderer* r = rend.get())
    if (sd::Material* mat = r->material()) mat->color = sd::Color::White();
}

void ColorFlashing::SetGradient(const sd::Gradient& grad) { gradient = grad; }

}  // namespace game
