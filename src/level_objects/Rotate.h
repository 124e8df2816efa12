#pragma once
// Rotate: turns its object by `rotation` degrees per second about its own axes.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Rotate : public sd::Component {
 public:
  sd::Vec3 rotation{0};  // degrees per second

  void Update() override;

  static void Describe(sd::TypeBuilder<Rotate>& t);
};

}  // namespace game
