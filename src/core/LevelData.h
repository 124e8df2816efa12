#pragma once
// LevelData: marks the root of a level template. The level director
// activates its object at setup and deactivates it to hide a level at once.

#include <string>
#include <vector>

#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"

namespace game {

class LevelData : public sd::Component {
 public:
  std::vector<std::string> legColors;

  static void Describe(sd::TypeBuilder<LevelData>& t);
};

}  // namespace game
