#pragma once
// CrowdRemoverController: a volume that clears crowd members away. Each crowd
// member whose "CrowdTrigger" volume enters it is removed, once; a volume
// whose parent holds the runner or is the level's root is left alone.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Collider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CrowdRemoverController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> area;  // shown when the remover starts

  void Start() override;
  void OnTriggerEnter(sd::Collider& other) override;

  static void Describe(sd::TypeBuilder<CrowdRemoverController>& t);
};

}  // namespace game
