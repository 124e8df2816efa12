#include "platform/render/Light.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"

namespace sd {

Vec3 Light::direction() const { return transform().forward(); }

void Light::Describe(TypeBuilder<Light>& t) {
  t.Field("type", &Light::lightType);
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("range", &Light::range);
  t.Field("spotAngle", &Light::spotAngle);
  t.Field("shadows", &Light::shadows);
}

}  // namespace sd
