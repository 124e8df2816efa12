#pragma once
// TestLine: a beam line between two objects. Before the first frame it makes
// its line from a template (a line renderer with a NetLine) under itself;
// every frame it hands the line its two ends again, so either end can be
// changed while it runs.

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
  sd::Ref<sd::GameObject> obj1, obj2;  // the ends
  sd::Ref<sd::GameObject> line;        // template: a line renderer with a NetLine
  sd::Ref<NetLine> lineSc;             // the line made from it

  void Start() override;
  void Update() override;

  static void Describe(sd::TypeBuilder<TestLine>& t);
};

}  // namespace game
