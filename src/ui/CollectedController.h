#pragma once
// CollectedController: the HUD's collected counter ("12 / 400") with its "+"
// pop-up.

#include <memory>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Text;
}

namespace game {

class CollectedController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> aboveCont;
  sd::Ref<sd::GameObject> collected;
  sd::Ref<sd::Text> collectedText;  // found on collected
  sd::Ref<sd::GameObject> plus;
  sd::Ref<sd::Text> plusText;  // found on plus
  sd::Ref<sd::GameObject> plusPrefab;
  sd::Ref<sd::GameObject> toGo;
  sd::Ref<sd::Text> toGoText;  // found on toGo
  sd::Ref<sd::GameObject> slash;
  sd::Ref<sd::Text> slashText;  // found on slash
  sd::Color passedColor = sd::Color::White();
  sd::Color standardColor = sd::Color::White();
  sd::Routine UpdateCollRout;  // prepared, never started
  sd::Vec3 origPlusScale{1, 1, 1};
  float ySpacer = 400;

  static void Describe(sd::TypeBuilder<CollectedController>& t);
  void Awake() override;

  void Setup();
  void UpdateCollected(bool sound);
};

}  // namespace game
