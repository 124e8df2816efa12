/*
 * Gives a light's world direction from its object's transform and registers its fields, with
 * lightType under the name "type".
 */
#include "platform/render/Light.h"

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/GameObject.h"

namespace sd {

Vec3 Light::direction() const { return transform().forward(); }

void Light::Describe(TypeBuilder<Light>& t) {
  t.Field("type", &Light::lightType);
  SD_FIELDS(t, color, intensity, range, spotAngle, shadows);
}

}  // namespace sd
