#pragma once
// TestLine: a beam line (a copy of `line`, a template with a LineRenderer and
// a NetLine) between obj1 and obj2, made under this object before its first
// frame. The ends are handed to the line every frame, so a binding or a
// routine may change them while it runs.

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class NetLine;

class TestLine : public sd::Component {
 public:
  sd::Ref<sd::GameObject> obj1, obj2;
  sd::Ref<sd::GameObject> line;  // template: a LineRenderer and a NetLine
  sd::Ref<NetLine> lineSc;       // the created line

  void Start() override;
  void Update() override;

  static void Describe(sd::TypeBuilder<TestLine>& t);
};

}  // namespace game
