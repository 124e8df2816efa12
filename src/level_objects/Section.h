#pragma once
// Section: a strip of 20 rolls strewn along world z from (leftX, leftY,
// leftZ), each 3 to 5 further on and within xDiff of leftX.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Section : public sd::Component {
 public:
  static constexpr int kRolls = 20;

  sd::Ref<sd::GameObject> rollPre;  // template: one roll
  float leftX = -4;
  float leftY = -0.4f;
  float leftZ = 0.3f;
  float zIter = 0, xIter = 0;  // where the next roll goes
  float xDiff = 0.3f;

  void Awake() override;
  void Start() override;

  static void Describe(sd::TypeBuilder<Section>& t);

 private:
  float RollX() const;
};

}  // namespace game
