/*
 * Each update turns the object by rotation times the frame's seconds, and a zero rotation is
 * skipped.
 */
#include "level_objects/Rotate.h"

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void Rotate::Describe(sd::TypeBuilder<Rotate>& t) { SD_FIELDS(t, rotation); }

void Rotate::Update() {
  if (rotation == sd::Vec3{0}) return;
  transform().Rotate(rotation * sd::Time::deltaTime(), sd::Space::Self);
}

}  // namespace game
