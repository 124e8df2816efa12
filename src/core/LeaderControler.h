#pragma once
// The standings panel: one place label (Spots) per child of the panel. The
// level director restores it to its authored state at every level setup.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/reflect/TypeRegistry.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class RectTransform;
class Text;
}  // namespace sd

namespace game {

class Spots : public sd::Component {
 public:
  sd::Ref<sd::RectTransform> rt;  // found on creation
  sd::Ref<sd::Text> leadId;       // the place text
  std::string origText;           // the place text on creation

  static void Describe(sd::TypeBuilder<Spots>& t);
  void Awake() override;
  void SetOrig();
  // Moves the label to `newPos` (local) and, for id 0, 1, 2, shows "1st",
  // "2nd", "3rd"; other ids keep the text. Bound by level templates.
  void MovePos(sd::Vec3 newPos, int id);
};

class LeaderControler : public sd::Component {
 public:
  std::vector<sd::Ref<Spots>> spots;
  std::vector<sd::Ref<Spots>> origSpots;
  std::vector<sd::Vec3> startPoses;
  std::vector<sd::Vec3> origPoses;

  static void Describe(sd::TypeBuilder<LeaderControler>& t);
  void Awake() override;
  void SetupLeader();
};

}  // namespace game
