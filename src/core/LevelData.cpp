/*
 * Makes the legColors list of LevelData known to the registry.
 */
#include "core/LevelData.h"

namespace game {

void LevelData::Describe(sd::TypeBuilder<LevelData>& t) { SD_FIELDS(t, legColors); }

}  // namespace game
