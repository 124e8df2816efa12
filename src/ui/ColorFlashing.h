#pragma once
// ColorFlashing: colours a UI text, a UI image or a sprite from a gradient.
// While on, the colour follows the colour meter value Manager.colorPercent
// (0..1) rather than the clock, and holds still while a tap is registered.

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Image;
class Renderer;
class SpriteRenderer;
class Text;
}  // namespace sd

namespace game {

class ColorFlashing : public sd::Component {
 public:
  int sourceInt = 0;  // 0: a UI text, 1: a UI image, 2: a sprite renderer
  sd::Gradient gradient;
  bool gradientAni = false;
  sd::Ref<sd::Text> textIs;          // found on creation
  sd::Ref<sd::Image> imageIs;        // found on creation
  sd::Ref<sd::SpriteRenderer> srIs;  // found on creation
  sd::Color lerpedColor = sd::Color::White();
  sd::Ref<sd::Renderer> rend;  // found on creation
  sd::Ref<sd::GameObject> objIs;
  sd::Color origColor = sd::Color::White();
  float strobeDuration = 1;
  float timeIs = 5;

  static void Describe(sd::TypeBuilder<ColorFlashing>& t);
  void Awake() override;
  void Start() override;
  void Update() override;

  void startAnimation();
  void stopAnimation();
  void stopAniKeepColor();
  void stopAni();
  void SetGradient(const sd::Gradient& grad);

 private:
  void Apply(const sd::Color& c);
};

}  // namespace game
