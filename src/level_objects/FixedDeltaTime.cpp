/*
 * Keeps the global physics step in line with the components that are alive. They share a static
 * list, ordered by when each set its step, and the step that was in force before the first of
 * them. Start appends and applies; OnDestroy removes and applies what is left.
 */
#include "level_objects/FixedDeltaTime.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/services/Log.h"

namespace game {

void FixedDeltaTime::Describe(sd::TypeBuilder<FixedDeltaTime>& t) { SD_FIELDS(t, fixedDeltaTimeValue); }

void FixedDeltaTime::Start() {
  // Written as a negated comparison so that NaN is refused too.
  if (!(fixedDeltaTimeValue > 0) || !std::isfinite(fixedDeltaTimeValue)) {
    sd::LogWarning("FixedDeltaTime " + gameObject().path() + ": step " + std::to_string(fixedDeltaTimeValue) +
                   " is not a positive time; the physics step stays " + std::to_string(sd::Time::fixedDeltaTime()));
    return;
  }
  Prune();
  // With others alive, the current step is one of theirs and must not become the base.
  if (live_.empty()) base_ = sd::Time::fixedDeltaTime();
  live_.push_back(this);
  sd::Time::SetFixedDeltaTime(fixedDeltaTimeValue);
}

void FixedDeltaTime::Prune() {
  std::erase_if(live_, [](const sd::Ref<FixedDeltaTime>& f) { return !f; });
}

void FixedDeltaTime::OnDestroy() {
  const auto it = std::find_if(live_.begin(), live_.end(), [this](const auto& f) { return f.get() == this; });
  if (it == live_.end()) return;
  live_.erase(it);
  Prune();
  if (!sd::Engine::CurrentOrNull()) return;
  // With base 0.02, A at 0.005 and then B at 0.01, removing A keeps 0.01 and removing B brings
  // back 0.02.
  sd::Time::SetFixedDeltaTime(live_.empty() ? base_ : live_.back()->fixedDeltaTimeValue);
}

}  // namespace game
