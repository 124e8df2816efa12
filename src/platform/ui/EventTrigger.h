#pragma once
// EventTrigger: bindings for pointer press, drag and release on its object.
// A binding without arguments of its own hands the pressed object (this
// trigger's object) to an operation that takes one argument, so one operation
// can serve many buttons.

#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class EventTrigger : public Component {
 public:
  std::vector<EventBinding> onPointerDown;
  std::vector<EventBinding> onDrag;
  std::vector<EventBinding> onPointerUp;

  static void Describe(TypeBuilder<EventTrigger>& t);

  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
};

}  // namespace sd
