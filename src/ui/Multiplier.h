#pragma once
// Multiplier: a breakable multiplier plate that shows "X" and its factor.
// Triggered breaks it (the plate and its text go, the shards fly, the glass
// sound plays) and answers the factor.

#include <memory>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
class Material;
class MeshRenderer;
class ParticleSystem;
class ParticleSystemRenderer;
class Text;
}  // namespace sd

namespace game {

class Multiplier : public sd::Component {
 public:
  sd::Ref<sd::ParticleSystem> ps;
  sd::Ref<sd::ParticleSystemRenderer> psr;  // found on creation, beside ps
  sd::Ref<sd::Text> text;                   // a text in the world
  sd::Ref<sd::MeshRenderer> mr;             // the plate
  int multiAm = 0;

  static void Describe(sd::TypeBuilder<Multiplier>& t);
  void Awake() override;

  void Setup(const std::shared_ptr<sd::Material>& matIs, int multi);
  int Triggered();
};

}  // namespace game
