/*
 * Hands the level objects' component classes to the type registry in groups and, in the same call,
 * installs the template checks for stacks and puzzles.
 */
#include "level_objects/LevelObjectTypes.h"

#include "level_objects/BeachBallController.h"
#include "level_objects/Boulder.h"
#include "level_objects/BrickController.h"
#include "level_objects/CrowdRemoverController.h"
#include "level_objects/EnemyGen.h"
#include "level_objects/Net.h"
#include "level_objects/OverallTrigger.h"
#include "level_objects/PotController.h"
#include "level_objects/PuzzleChecks.h"
#include "level_objects/PuzzleGrid.h"
#include "level_objects/RoadCell.h"
#include "level_objects/ScorePadsGen.h"
#include "level_objects/SmallObjectTypes.h"
#include "level_objects/StackChecks.h"
#include "level_objects/StackObjects.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterLevelObjectTypes(sd::TypeRegistry& r) {
  // A class with nothing to expose, such as EnemyTrigger or OverallTrigger, still has an empty
  // Describe.
  SD_REGISTER(r, BrickController, PotController, Boulder, Net, EnemyGen, Enemy, EnemyTrigger);
  SD_REGISTER(r, RoadCell, LabelsCont, StrucMan, HeightChangeController, GateController, CapsController,
              BarrierPenisCont, PushEnController, EnPusher);
  SD_REGISTER(r, SideTrig, BlockGen, AppartusController, PuzzleController);
  // The two check registrations take no registry. The puzzle one guards itself with a static flag,
  // so calling this function for a second registry does not add that check twice.
  RegisterStackChecks();
  RegisterPuzzleChecks();
  SD_REGISTER(r, BeachBallController, BBTrigger, CrowdRemoverController, OverallTrigger, ScorePadsGen,
              ScorePadController);
  RegisterSmallObjectTypes(r);
}

}  // namespace game
