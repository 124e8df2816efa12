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

void RegisterCoreTypes() {
  auto& r = sd::TypeRegistry::Get();
  r.Register<Manager>("Manager");
  r.Register<Globals>("Globals");
  r.Register<LevelData>("LevelData");
  r.Register<KeyArea>("KeyArea");
  r.Register<Spots>("Spots");
  r.Register<LeaderControler>("LeaderControler");
  r.Register<NewPickerController>("NewPickerController");
  r.Register<GameController>("GameController");
  r.Register<LevelManager>("LevelManager");
  SD_REGISTER(r, ColorPicker);
}

}  // namespace game
