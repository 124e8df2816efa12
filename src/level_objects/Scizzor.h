#pragma once
// Scizzor: swinging scissors. Its own object stretches in y to 0.2 and back
// every 4 s for ever; after every frame the top piece rides at the last
// blade's height.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Scizzor : public sd::Component {
 public:
  sd::Ref<sd::GameObject> lastScizzor;  // the last blade
  sd::Ref<sd::GameObject> top;          // the piece that rides on it

  void Start() override;
  void LateUpdate() override;

  static void Describe(sd::TypeBuilder<Scizzor>& t);
};

}  // namespace game
