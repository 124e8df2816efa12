/*
 * Passes a trigger's enter and leave callbacks on to the bound operations once the other
 * collider's object gets through the tag and name filters; both directions share the same filter
 * and the same call path.
 */
#include "platform/physics/TriggerEvents.h"

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace sd {

void TriggerEvents::Describe(TypeBuilder<TriggerEvents>& t) { SD_FIELDS(t, otherTag, otherName, onEnter, onExit); }

bool TriggerEvents::Accepts(const Collider& other) const {
  const GameObject& o = other.gameObject();
  return (otherTag.empty() || o.CompareTag(otherTag)) && (otherName.empty() || o.name() == otherName);
}

namespace {
void Fire(const std::vector<EventBinding>& list, GameObject& other) {
  if (list.empty()) return;
  // The span only points at this Value, which therefore has to outlive the call.
  const Value arg(&other);
  InvokeAll(list, std::span<const Value>(&arg, 1));
}
}  // namespace

void TriggerEvents::OnTriggerEnter(Collider& other) {
  if (Accepts(other)) Fire(onEnter, other.gameObject());
}

void TriggerEvents::OnTriggerExit(Collider& other) {
  if (Accepts(other)) Fire(onExit, other.gameObject());
}

}  // namespace sd
