#pragma once
// A light. A directional light shines along its object's forward (+z).

#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

namespace sd {

template <class T>
class TypeBuilder;

enum class LightType { Directional, Point, Spot };
template <>
struct EnumNames<LightType> {
  static constexpr std::pair<const char*, int> items[] = {{"Directional", 0}, {"Point", 1}, {"Spot", 2}};
};

class Light : public Component {
 public:
  LightType lightType = LightType::Directional;
  Color color = Color::White();
  float intensity = 1;
  float range = 10;      // point and spot lights
  float spotAngle = 30;  // degrees
  bool shadows = false;

  Vec3 direction() const;  // world space

  static void Describe(TypeBuilder<Light>& t);
};

}  // namespace sd
