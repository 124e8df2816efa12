#pragma once
// RandomPos: a wandering target. Every physics step the target body closes
// `speed` of the gap to this object; once it is within 0.1, this object jumps
// to a new random point within `radius` of where it started.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class RandomPos : public sd::Component {
 public:
  // The smallest and largest share of the gap closed per step: 0 or less
  // would never arrive, more than 1 overshoots and, past 2, flies off.
  static constexpr float kMinSpeed = 0.001f;
  static constexpr float kMaxSpeed = 1.0f;

  sd::Ref<sd::Rigidbody> targetBody;  // required; without it nothing moves
  float radius = 1;
  float speed = 0.1f;
  sd::Vec3 initPos{0};  // world position before the first frame

  void Start() override;
  void FixedUpdate() override;

  static void Describe(sd::TypeBuilder<RandomPos>& t);
};

}  // namespace game
