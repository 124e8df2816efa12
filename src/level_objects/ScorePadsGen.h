#pragma once
// The row of 20 score pads after the finish. Before its first frame the row
// picks a look for each pad from its templates (a new pick at every level
// start, drawn from the game's one generator) and lays them padSize apart
// from startObj's local z; each pad shows its score from scorePool and the
// pad colour Globals.padMats[pad number].
//
// A pad template has three children with the same number of children each:
// 0 the floor pieces (mesh renderers), 1 the score objects (named after the
// score), 2 the score texts.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class ScorePadsGen : public sd::Component {
 public:
  static constexpr int kPads = 20;

  std::vector<sd::Ref<sd::GameObject>> scorePadPre;  // pad templates
  sd::Ref<sd::GameObject> startObj;
  float padZ = 0;  // local z of the next pad; startObj's on creation
  float padSize = 195;
  std::vector<int> scorePool{10,  25,  50,  75,  125, 150, 175, 200, 250, 300,
                             350, 400, 500, 550, 600, 650, 700, 800, 900, 1000};

  void Awake() override;
  void Start() override;
  void Generate();

  static void Describe(sd::TypeBuilder<ScorePadsGen>& t);
};

class ScorePadController : public sd::Component {
 public:
  void Setup(int padId, int scoreNum);

  static void Describe(sd::TypeBuilder<ScorePadController>& t);
};

}  // namespace game
