#pragma once
// Net: builds a hoop's net below the ring it sits on, before its first
// frame: six rings of twelve points narrowing downwards (ring 0 from
// `top_dot`, rings 1-5 from `mid_dot`), every point of rings 0-4 tied by two
// springs to the ring below (one diagonal, one straight down) with a line
// drawn along each tie. Physics then moves the points.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Material;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class Net : public sd::Component {
 public:
  static constexpr int kRings = 6;
  static constexpr int kPerRing = 12;

  sd::Ref<sd::GameObject> top_dot;  // point template of the top ring (with a rigid body)
  sd::Ref<sd::GameObject> mid_dot;  // point template of the lower rings (with a rigid body)
  sd::Ref<sd::GameObject> line;     // link line template (LineRenderer and NetLine)
  sd::Color c1 = sd::Color::White();
  std::vector<sd::Ref<sd::GameObject>> topDots;
  std::vector<std::vector<sd::Ref<sd::GameObject>>> midDots;  // ring 0 (the top ring), then rings 1-5

  void Start() override;
  void Build();

  static void Describe(sd::TypeBuilder<Net>& t);

 private:
  bool built_ = false;
  std::shared_ptr<sd::Material> lineMaterial_;
  void Link(sd::GameObject& from, sd::GameObject& to);
};

}  // namespace game
