#include "core/GameTypes.h"

#include "platform/PlatformTypes.h"

namespace game {

// One call per game folder, each declared in that folder.
void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  sd::RegisterPlatformTypes();
}

}  // namespace game
