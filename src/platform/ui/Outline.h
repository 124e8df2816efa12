#pragma once
// Outline: draws the graphic on its object again behind it, offset by
// `effectDistance` in each diagonal direction, in `effectColor`.

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Outline : public Component {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vec2 effectDistance{1, -1};
  bool useGraphicAlpha = true;  // the outline fades with its graphic

  static void Describe(TypeBuilder<Outline>& t);
  // The colour to draw the outline in, following the graphic's drawn alpha
  // when `useGraphicAlpha`.
  Color drawnColor() const;
};

}  // namespace sd
