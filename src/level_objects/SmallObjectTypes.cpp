/*
 * Registers the small level-object components with the type registry in one call and then adds the
 * template checks that go with them. A new component of this group needs its header included and
 * its name in the list. RegisterSmallObjectChecks ignores repeated calls by itself, while the type
 * list has no such guard here.
 */
#include "level_objects/SmallObjectTypes.h"

#include "level_objects/FixedDeltaTime.h"
#include "level_objects/JointBreaker.h"
#include "level_objects/RandomPos.h"
#include "level_objects/Rotate.h"
#include "level_objects/Scizzor.h"
#include "level_objects/Section.h"
#include "level_objects/Set.h"
#include "level_objects/StartBucketController.h"
#include "level_objects/StretchTest.h"
#include "level_objects/TestLine.h"
#include "level_objects/TrolleyBlock.h"
#include "level_objects/WaveNode.h"
#include "level_objects/WheelsController.h"
#include "platform/reflect/TypeRegistry.h"

namespace game {

void RegisterSmallObjectTypes(sd::TypeRegistry& r) {
  SD_REGISTER(r, StartBucketController, WaveNode, SpotController, EndTrigger, Section, Set, TrolleyBlock, Scizzor,
              Rotate, WheelsController, RandomPos, StretchTest, TestLine, JointBreaker, FixedDeltaTime);
  RegisterSmallObjectChecks();
}

}  // namespace game
