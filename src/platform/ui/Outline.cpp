/*
 * Works out the outline's colour by multiplying its own alpha by the graphic's drawn alpha: 0.5
 * over a half-faded graphic gives 0.25.
 */
#include "platform/ui/Outline.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"

namespace sd {

void Outline::Describe(TypeBuilder<Outline>& t) { SD_FIELDS(t, effectColor, effectDistance, useGraphicAlpha); }

Color Outline::drawnColor() const {
  if (!useGraphicAlpha) return effectColor;
  const Graphic* g = GetComponent<Graphic>();
  return g ? effectColor.WithAlpha(effectColor.a * g->drawnColor().a) : effectColor;
}

}  // namespace sd
