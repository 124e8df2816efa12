#include "platform/Engine.h"
#include "platform/ui/Input.h"

namespace sd {

// The engine layer's systems in frame order. Within a phase, systems run in
// the order they are added here.
void AddStandardSystems(Engine& engine) {
  engine.AddSystem<Input>();
}

}  // namespace sd
