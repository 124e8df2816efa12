#pragma once
// Globals: colour and material tables that every level shares, and the
// twelve level records that give each level its interface colour. Level
// copies are made fresh for every level, so shared tables live here.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Material;
}

namespace game {

class Globals : public sd::Component {
 public:
  // One level's record. `name` is its text form in log lines ("Level 1").
  struct Level {
    std::string name = "Level";
    sd::Color uiColor = sd::Color::White();
    static void Describe(sd::RecordBuilder<Level>& r);
  };

  static inline sd::Ref<Globals> instance;
  static constexpr int kLevelRecords = 12;

  // Tables set with the scene.
  std::vector<sd::Color> UIColors;
  std::vector<std::shared_ptr<sd::Material>> blockMats;
  std::vector<sd::Color> trailColors;
  std::shared_ptr<sd::Material> cellMat;
  std::vector<std::shared_ptr<sd::Material>> padMats;

  // Built on creation: record i takes UIColors[i / 3].
  std::vector<Level> levels;
  // The records of the level in play (set at launch) and of the level last
  // completed (set at each completion). Records never change while the game
  // runs, so these hold copies.
  Level currentLevel;
  Level lastLevel;

  static void Describe(sd::TypeBuilder<Globals>& t);
  void Awake() override;
  void OnDestroy() override;

  // The record for a level index, clamped into the table.
  const Level& LevelAt(int index) const;
};

}  // namespace game
