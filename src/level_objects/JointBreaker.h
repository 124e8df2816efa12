#pragma once
// JointBreaker: a chain cutter. Every frame it sweeps a thin sphere from the
// main camera through the pointer, lights the chain link under it in yellow,
// and a press cuts that link's joint (it breaks on the next physics step).

#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Joint;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class JointBreaker : public sd::Component {
 public:
  static constexpr float kRadius = 0.015f;
  static constexpr float kReach = 10.0f;
  static constexpr sd::Color kHighlight{1, 0.92f, 0.016f, 1};

  sd::LayerMask layerMaskChain = sd::LayerMask::Everything();  // the chain links' layers
  sd::RaycastHit rHit;                                         // the last hit
  sd::Ref<sd::Joint> joint;                                    // the joint under the pointer
  sd::Ref<sd::Renderer> mRendChain;                            // the highlighted link

  void Update() override;

  static void Describe(sd::TypeBuilder<JointBreaker>& t);

 private:
  void Unlight();
};

}  // namespace game
