#pragma once
// Star: a collectible star in a level.

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class MeshRenderer;
class ParticleSystem;
}  // namespace sd

namespace game {

class Star : public sd::Component {
 public:
  bool hasCollected = false;
  sd::Ref<sd::MeshRenderer> mr;    // found on creation
  sd::Ref<sd::ParticleSystem> ps;  // found on creation

  static void Describe(sd::TypeBuilder<Star>& t);
  void Awake() override;

  void Collect();
  void Reset();
};

}  // namespace game
