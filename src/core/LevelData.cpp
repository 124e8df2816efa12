#include "core/LevelData.h"

namespace game {

void LevelData::Describe(sd::TypeBuilder<LevelData>& t) { t.Field("legColors", &LevelData::legColors); }

}  // namespace game
