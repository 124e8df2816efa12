#pragma once
// StartBucketController: a bucket that tips over. While `tipping` it turns by
// `tipRotate` degrees every physics step; TipBucket tweens it over to
// `tipRotate`, FreeBucket lets physics have it.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Rigidbody;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class StartBucketController : public sd::Component {
 public:
  sd::Ref<sd::Rigidbody> rb;  // found on creation
  sd::Vec3 tipRotate{0};      // the tipped rotation, and the turn per step while tipping
  bool tipping = false;
  bool freeMode = true;

  void Awake() override;
  void FixedUpdate() override;

  void TipBucket();
  void FreeBucket();

  static void Describe(sd::TypeBuilder<StartBucketController>& t);
};

}  // namespace game
