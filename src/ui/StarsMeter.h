#pragma once
// StarsMeter: a draining three-star rating meter. Each step lowers it by one;
// the stars grey out at 17, 11 and 4 and Manager.starsInPlay follows.

#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Image;
class Text;
}  // namespace sd

namespace game {

class StarsMeter : public sd::Component {
 public:
  sd::Ref<sd::GameObject> meter;
  sd::Ref<sd::Image> meterImage;               // found on meter
  std::vector<sd::Ref<sd::GameObject>> stars;  // three
  std::vector<sd::Ref<sd::Text>> starsText;    // found on stars
  sd::Color starInactive = sd::Color(0.4f, 0.4f, 0.4f, 1);
  sd::Color starActive = sd::Color::White();
  float meterFullAm = 20;
  float meterRedAm = 20;

  static void Describe(sd::TypeBuilder<StarsMeter>& t);
  void Awake() override;

  void Reset();
  void UpdateMeter();

 private:
  void SetStar(size_t i, const sd::Color& c);
  void ShowFill();
};

}  // namespace game
