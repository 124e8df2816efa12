/*
 * Passes ten core component types to the registry in one call; Spots has no include of its own,
 * because it is declared beside LeaderControler.
 */
#include "core/CoreTypes.h"

#include "core/ColorPicker.h"
#include "core/GameController.h"
#include "core/Globals.h"
#include "core/KeyArea.h"
#include "core/LeaderControler.h"
#include "core/LevelData.h"
#include "core/LevelManager.h"
#include "core/Manager.h"
#include "core/NewPickerController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterCoreTypes(sd::TypeRegistry& r) {
  SD_REGISTER(r, Manager, Globals, LevelData, KeyArea, Spots, LeaderControler, NewPickerController, GameController,
              LevelManager, ColorPicker);
}

}  // namespace game
