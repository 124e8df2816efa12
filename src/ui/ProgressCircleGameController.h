#pragma once
// The in-level progress display: a bar between two numbered circles, the
// level being played on the left and the next one on the right; the bar
// follows the runner's progress along the track.

#include <vector>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Image;
class RectTransform;
class Text;
}  // namespace sd

namespace game {

class ColorFlashing;

// One numbered circle of the in-level display.
// The level-up look of one circle, the same for both progress displays: the
// first circle takes the last level's colour and number, the last one the
// current level's; a middle one the last level's colour.
void SetupNextCircle(const sd::Ref<sd::Text>& arrowText, const sd::Ref<sd::Image>& img, const sd::Ref<sd::Text>& text,
                     bool sCirc, bool eCirc);

class GameCircle : public sd::Component {
 public:
  sd::Ref<sd::RectTransform> arrowRt;
  sd::Ref<sd::Text> arrowText;
  sd::Ref<sd::Image> img;  // found on child 0
  sd::Ref<sd::Text> text;  // found on child 1: the number

  static void Describe(sd::TypeBuilder<GameCircle>& t);
  void Awake() override;

  void Setup(bool sCirc, bool eCirc, int iter);
  void SetupNext(bool sCirc, bool eCirc, int iter);
};

class ProgressCircleGameController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> circles;
  sd::Ref<sd::GameObject> arrow, levelUp, levelUpIcon, newChal;
  sd::Ref<sd::Text> levelUpText, levelUpIconText;
  sd::Ref<ColorFlashing> lUpIcCf;
  sd::Ref<sd::Text> newChalText;
  sd::Ref<ColorFlashing> newChalCf;
  std::vector<sd::Ref<GameCircle>> circleList;  // built on creation
  sd::Ref<sd::GameObject> meter;
  sd::Ref<sd::Image> meterImage;  // found on meter
  sd::Ref<sd::GameObject> meterBg;

  static void Describe(sd::TypeBuilder<ProgressCircleGameController>& t);
  void Awake() override;
  void Update() override;

  void Setup();
};

}  // namespace game
