#include "ui/UiTypes.h"

#include "platform/reflect/TypeRegistry.h"
#include "ui/BonusController.h"
#include "ui/ButtonController.h"
#include "ui/CollectedController.h"
#include "ui/ColorFlashing.h"
#include "ui/DiamondShower.h"
#include "ui/HandController.h"
#include "ui/LevelComplete.h"
#include "ui/MessageController.h"
#include "ui/Multiplier.h"
#include "ui/NewStarsMeter.h"
#include "ui/ProgressCircleController.h"
#include "ui/PointsController.h"
#include "ui/ProgressCircleGameController.h"
#include "ui/Ring.h"
#include "ui/ScreenController.h"
#include "ui/Star.h"
#include "ui/StarsMeter.h"
#include "ui/UIController.h"

namespace game {

void RegisterUiTypes() {
  auto& r = sd::TypeRegistry::Get();
  r.Register<ColorFlashing>("ColorFlashing");
  r.Register<ScreenController>("ScreenController");
  r.Register<CollectedController>("CollectedController");
  r.Register<MessageController>("MessageController");
  r.Register<LevelComplete>("LevelComplete");
  r.Register<DiamondShower>("DiamondShower");
  r.Register<NewStarsMeter>("NewStarsMeter");
  r.Register<StarsMeter>("StarsMeter");
  r.Register<Star>("Star");
  r.Register<GameCircle>("GameCircle");
  r.Register<ProgressCircleGameController>("ProgressCircleGameController");
  r.Register<Circle>("Circle");
  r.Register<ProgressCircleController>("ProgressCircleController");
  r.Register<HandController>("HandController");
  r.Register<UIController>("UIController");
  SD_REGISTER(r, ButtonController, PointsController, Point, Multiplier, BonusController, BonusPointsController, Ring);
}

}  // namespace game
