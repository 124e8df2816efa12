#pragma once
// TrolleyBlock: a coloured block riding a trolley, hidden until it is given a
// colour (numbers from 1, indexing Globals.blockMats from 0).

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Renderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class TrolleyBlock : public sd::Component {
 public:
  sd::Vec3 origPos{0};       // local position on creation
  sd::Ref<sd::Renderer> mr;  // found on creation when not set
  int trolleyBlockId = 0;

  void Awake() override;

  void Reset();
  void ChangeColor(int colorIs);
  void DisableMr();

  static void Describe(sd::TypeBuilder<TrolleyBlock>& t);
};

}  // namespace game
