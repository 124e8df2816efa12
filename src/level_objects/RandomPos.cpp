#include "level_objects/RandomPos.h"

#include <algorithm>

#include "platform/physics/Rigidbody.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Random.h"

namespace game {

void RandomPos::Describe(sd::TypeBuilder<RandomPos>& t) { SD_FIELDS(t, targetBody, radius, speed); }

void RandomPos::Start() { initPos = transform().position(); }

void RandomPos::FixedUpdate() {
  sd::Rigidbody* body = targetBody.get();
  if (!body) return;
  const float k = std::clamp(speed, kMinSpeed, kMaxSpeed);
  const sd::Vec3 here = transform().position();
  const sd::Vec3 from = body->position();
  const sd::Vec3 to = from + (here - from) * k;
  body->MovePosition(to);
  // Where the body is going: the move lands in this step.
  if (glm::distance(to, here) <= 0.1f) transform().SetPosition(initPos + sd::Random::Get().insideUnitSphere() * radius);
}

}  // namespace game
