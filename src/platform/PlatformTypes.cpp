#include "platform/PlatformTypes.h"

#include "platform/ui/UiTypes.h"

namespace sd {

// One call per engine folder, each declared in that folder.
void RegisterPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiTypes();
}

}  // namespace sd
