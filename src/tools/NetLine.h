#pragma once
// NetLine: a line renderer between two end objects. While started, the line's
// two points follow the ends' world positions every frame; stopped, the line
// is hidden. SetPositions only remembers a start and a finish (the grab ray
// keeps its reach there); it draws nothing by itself.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class LineRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class NetLine : public sd::Component {
 public:
  sd::Ref<sd::GameObject> go1, go2;  // the ends
  bool started = false;              // the line follows its ends (a template may start it)
  sd::Vec3 rayStart{0}, rayFinish{0};

  sd::Ref<sd::LineRenderer> lineRenderer;  // found on creation on the own object

  void Awake() override;
  void Start() override;
  void Update() override;

  void StartLine();
  void StopLine();
  void SetPositions(sd::Vec3 start, sd::Vec3 finish);

  static void Describe(sd::TypeBuilder<NetLine>& t);

 private:
  void Follow();
};

}  // namespace game
