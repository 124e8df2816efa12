#include "platform/PlatformTypes.h"

#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/path/PathTypes.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/UiTypes.h"

namespace sd {

// One call per engine folder, each declared in that folder.
void RegisterPlatformTypes(TypeRegistry& r) {
  RegisterUiTypes(r);
  RegisterRenderTypes(r);
  RegisterAnimTypes(r);
  RegisterAudioTypes(r);
  RegisterPhysicsTypes(r);
  RegisterPathTypes(r);
  RegisterCameraType(r);
}

}  // namespace sd
