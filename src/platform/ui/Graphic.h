#pragma once
// Graphic: the base of everything a canvas draws (texts, images). A graphic has
// its own colour (with its own alpha) and a separate fade factor that
// CrossFadeAlpha drives; what is drawn is the colour with its alpha times the
// fade. `raycastTarget` makes it a pointer target: it then catches presses
// under it whatever its alpha, so an invisible cover must turn it off.

#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Canvas;
class RectTransform;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  static void Describe(TypeBuilder<Graphic>& t);

  // Fades the fade factor from its present value to `alpha` (0..1) over
  // `duration` seconds of game time, linearly. A new fade replaces a running
  // one; a duration of 0 sets the factor at once. The fade steps in the
  // animation phase while the object is active in hierarchy.
  // `ignoreTimeScale` is accepted for the game's spelling; there is no time
  // scale.
  void CrossFadeAlpha(float alpha, float duration);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) { CrossFadeAlpha(alpha, duration); }
  // CrossFadeAlpha(alpha, 0): at once.
  void SetAlpha(float alpha) { CrossFadeAlpha(alpha, 0); }

  // The fade's current alpha, whether a fade runs, and where it ends.
  float fadeAlpha() const { return fade_; }
  bool fading() const { return fadeActive_; }
  float fadeTarget() const { return fadeActive_ ? fadeTo_ : fade_; }
  // The colour drawn: `color` with its alpha multiplied by the fade factor.
  Color drawnColor() const { return color.WithAlpha(color.a * fade_); }

  // Its rect on the screen, or null.
  RectTransform* rectTransform() const;
  // The nearest canvas above (itself included), or null.
  Canvas* canvas() const;
  // A pointer target, enabled and active, whose rect contains the point.
  bool Raycast(Vec2 screenPoint) const;

  // Steps every running fade by dt (the canvas system's animation phase).
  static void StepFades(float dt);

 private:
  void StepFade(float dt);
  float fade_ = 1;
  float fadeFrom_ = 1, fadeTo_ = 1;
  float fadeDuration_ = 0, fadeElapsed_ = 0;
  bool fadeActive_ = false;
};

}  // namespace sd
