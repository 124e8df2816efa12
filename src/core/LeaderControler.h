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
