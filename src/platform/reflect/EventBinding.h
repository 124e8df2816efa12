#pragma once
// EventBinding: "call operation `op` of the `type` component on `target`",
// written in templates as
//   {"target": "#gc", "type": "GameController", "op": "NextTapped", "args": []}
// Button presses, pointer events, trigger volumes, path triggers, tween
// completions, animation events and template hooks are all bindings.

#include <span>
#include <string>
#include <vector>

#include "platform/reflect/Value.h"
#include "platform/scene/Ref.h"

namespace sd {

class GameObject;

struct EventBinding {
  Ref<GameObject> target;
  std::string type;  // component type; empty: the first component that has `op`
  std::string op;
  std::vector<Value> args;

  // Whether it binds nothing.
  bool empty() const { return op.empty(); }
  // Calls the operation. A binding without arguments of its own passes the
  // event's arguments (such as the object pressed) when the operation takes them.
  bool Invoke(std::span<const Value> eventArgs = {}) const;
};

// Calls every binding in order, handing each the event's arguments.
void InvokeAll(const std::vector<EventBinding>& bindings, std::span<const Value> eventArgs = {});

}  // namespace sd
