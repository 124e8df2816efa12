#pragma once
// A half line: where it starts and which way it goes (unit length).

#include "platform/math/Math.h"

namespace sd {

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};

  Ray() = default;
  Ray(Vec3 o, Vec3 d) : origin(o), direction(glm::dot(d, d) > 0 ? glm::normalize(d) : Vec3(0, 0, 1)) {}
  // The point `distance` along the ray.
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace sd
