#pragma once
// NetLine: a line renderer between two end objects. While started, the line's
// two points follow the ends' world positions every frame; stopped, the line
// is hidden. SetPositions only remembers a start and a finish (the grab ray
// keeps its reach there); it draws nothing by itself.

#include <cstdint>

#include "platform/math/Math.h"
#include "platform/scene/Object.h"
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
  // Moves point `index` to `end` unless neither has changed since it last did.
  void FollowEnd(sd::LineRenderer& lr, int index, const sd::GameObject& end);
  // What each point was last set from: the end and the renderer (by their
  // generation-checked handles), the end's change stamp then, and the point
  // written.
  struct Followed {
    sd::Handle end, line;
    uint64_t stamp = 0;
    sd::Vec3 point{0};
  };
  Followed followed_[2];
};

}  // namespace game
