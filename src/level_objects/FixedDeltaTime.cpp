#include "level_objects/FixedDeltaTime.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace game {

void FixedDeltaTime::Describe(sd::TypeBuilder<FixedDeltaTime>& t) { SD_FIELDS(t, fixedDeltaTimeValue); }

void FixedDeltaTime::Start() {
  if (!(fixedDeltaTimeValue > 0) || !std::isfinite(fixedDeltaTimeValue)) {
    sd::LogWarning("FixedDeltaTime " + gameObject().path() + ": step " + std::to_string(fixedDeltaTimeValue) +
                   " is not a positive time; the physics step stays " + std::to_string(sd::Time::fixedDeltaTime()));
    return;
  }
  previous_ = sd::Time::fixedDeltaTime();
  sd::Time::SetFixedDeltaTime(fixedDeltaTimeValue);
}

void FixedDeltaTime::OnDestroy() {
  if (previous_ > 0 && sd::Engine::CurrentOrNull()) sd::Time::SetFixedDeltaTime(previous_);
  previous_ = 0;
}

}  // namespace game
