#include "tools/ToolTypes.h"

#include "platform/reflect/TypeRegistry.h"
#include "tools/DragDir.h"
#include "tools/DragDirCreateCopy.h"
#include "tools/ObjController.h"

namespace game {

void RegisterToolTypes(sd::TypeRegistry& r) { SD_REGISTER(r, DragDir, DragDirCreateCopy, ObjController, TriggerCaps); }

}  // namespace game
