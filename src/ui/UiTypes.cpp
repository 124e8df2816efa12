/*
 * Hands the interface's component classes to a type registry in one call, so that they can be
 * looked up by name.
 */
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
#include "ui/PointsController.h"
#include "ui/ProgressCircleController.h"
#include "ui/ProgressCircleGameController.h"
#include "ui/Ring.h"
#include "ui/ScreenController.h"
#include "ui/Star.h"
#include "ui/StarsMeter.h"
#include "ui/UIController.h"

namespace game {

void RegisterUiTypes(sd::TypeRegistry& r) {
  // The headers above are needed because registering a class uses its full definition. A list
  // entry need not match a header name: GameCircle, Circle and Point have no include named after
  // them.
  SD_REGISTER(r, ColorFlashing, ScreenController, CollectedController, MessageController, LevelComplete, DiamondShower,
              NewStarsMeter, StarsMeter, Star, GameCircle, ProgressCircleGameController, Circle,
              ProgressCircleController, HandController, UIController, ButtonController, PointsController, Point,
              Multiplier, BonusController, BonusPointsController, Ring);
}

}  // namespace game
