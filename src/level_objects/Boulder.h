#pragma once
// Boulder: a falling rock of the shape levels. It lands on "Ground" with a
// thud once, and while Manager.isTriggerBoulder is set its trigger volume
// counts the runner's shape colliders ("NewShapeColliders") it touches,
// switching each off so that it counts once (Manager.colliderCounter).
//
// A boulder whose own `isTriggerBoulder` is set in the template opens the
// count while it is active; the count closes when the last such boulder goes.

#include "platform/scene/Component.h"

namespace sd {
class Collider;
struct Collision;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Boulder : public sd::Component {
 public:
  bool hasHitGround = false;
  bool isTriggerBoulder = false;
  bool isGrid = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnCollisionEnter(sd::Collision& c) override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<Boulder>& t);

 private:
  void CloseCount();
  bool opensCount_ = false;
};

}  // namespace game
