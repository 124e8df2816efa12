/*
 * Forwards each pointer event to the matching binding list, passing this trigger's own object and
 * ignoring the event data.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/PointerEventData.h"

namespace sd {

void EventTrigger::Describe(TypeBuilder<EventTrigger>& t) { SD_FIELDS(t, onPointerDown, onDrag, onPointerUp); }

namespace {
void Fire(const std::vector<EventBinding>& list, GameObject& pressed) {
  if (list.empty()) return;
  const Value arg(&pressed);
  // The span points at the local value above, so it is valid only until InvokeAll returns.
  InvokeAll(list, std::span<const Value>(&arg, 1));
}
}  // namespace

void EventTrigger::OnPointerDown(const PointerEventData&) { Fire(onPointerDown, gameObject()); }
void EventTrigger::OnPointerDrag(const PointerEventData&) { Fire(onDrag, gameObject()); }
void EventTrigger::OnPointerUp(const PointerEventData&) { Fire(onPointerUp, gameObject()); }

}  // namespace sd
