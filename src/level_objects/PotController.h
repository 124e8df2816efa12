#pragma once
// PotController: a glass pane that a finished runner breaks: the pane and
// its canvas disappear and the shards burst, drawn in the pane's material.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class ParticleSystem;
class ParticleSystemRenderer;
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class PotController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> canvasObj;           // template
  sd::Ref<sd::GameObject> paneObj;             // template
  sd::Ref<sd::Renderer> paneMr;                // found on creation on paneObj
  sd::Ref<sd::ParticleSystem> particleSystem;  // template: the shards
  sd::Ref<sd::ParticleSystemRenderer> psr;     // found on creation

  void Awake() override;
  void Start() override;

  void BreakGlass();

  static void Describe(sd::TypeBuilder<PotController>& t);
};

}  // namespace game
