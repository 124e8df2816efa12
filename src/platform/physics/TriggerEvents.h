#pragma once
// TriggerEvents: bindings for a trigger volume's enter and leave. It hears
// what every component of its object hears (the collider's object, and the
// body's object when a body higher up owns the collider), filters the other
// collider by its object's tag and name (an empty filter accepts any) and
// calls the bound operations. A binding without arguments of its own hands
// the other collider's object to an operation that takes one argument.
//
//   {"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]},
//   {"type": "TriggerEvents", "otherTag": "Player",
//    "onEnter": [{"target": "#gate", "type": "Gate", "op": "Open"}]}
//
// A collider that is disabled, or whose object is deactivated or removed,
// ends its overlaps without a leave, so `onExit` does not fire then.

#include <string>
#include <vector>

#include "platform/reflect/EventBinding.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace sd {

class Collider;

class TriggerEvents : public Component {
 public:
  std::string otherTag;   // the other collider's object must have this tag (empty: any)
  std::string otherName;  // the other collider's object must have this name (empty: any)
  std::vector<EventBinding> onEnter;
  std::vector<EventBinding> onExit;

  static void Describe(TypeBuilder<TriggerEvents>& t);

  // Whether the filters accept `other`.
  bool Accepts(const Collider& other) const;

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace sd
