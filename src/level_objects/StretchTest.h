#pragma once
// StretchTest: two points (children 0 and 1) swing in and out along local z
// in opposite phase, and the two joint ends follow them.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class StretchTest : public sd::Component {
 public:
  sd::Ref<sd::GameObject> Joint_A, Joint_B;  // template: the ends to move
  float range = 0.5f;
  float offset = 0;
  float speed = 1;
  sd::Ref<sd::GameObject> pointA, pointB;  // children 0 and 1, taken before the first frame

  void Start() override;
  void Update() override;

  static void Describe(sd::TypeBuilder<StretchTest>& t);

 private:
  double startTime_ = 0;
};

}  // namespace game
