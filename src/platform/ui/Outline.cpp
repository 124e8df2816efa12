#include "platform/ui/Outline.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"

namespace sd {

void Outline::Describe(TypeBuilder<Outline>& t) {
  t.Field("effectColor", &Outline::effectColor);
  t.Field("effectDistance", &Outline::effectDistance);
  t.Field("useGraphicAlpha", &Outline::useGraphicAlpha);
}

Color Outline::drawnColor() const {
  if (!useGraphicAlpha) return effectColor;
  const Graphic* g = GetComponent<Graphic>();
  return g ? effectColor.WithAlpha(effectColor.a * g->drawnColor().a) : effectColor;
}

}  // namespace sd
