#pragma once
// Level lasers in colour groups. LaserManager sits on the parent of the
// lasers and sorts each child's LaserController into the group of its
// colour; FireLasers zaps one group: each of its beams shows for 0.4 s.

#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
template <class T>
class TypeBuilder;
}

namespace game {

class NetLine;

class LaserController : public sd::Component {
 public:
  int colorIs = 0;           // its colour group
  sd::Ref<NetLine> netLine;  // found on creation on the own object

  void Awake() override;
  void Fire();
  sd::Routine FireRout();

  static void Describe(sd::TypeBuilder<LaserController>& t);
};

class LaserManager : public sd::Component {
 public:
  int numColors = 0;
  std::vector<std::vector<sd::Ref<LaserController>>> laserControllers;

  void Awake() override;
  void FireLasers(int firedId);

  static void Describe(sd::TypeBuilder<LaserManager>& t);
};

}  // namespace game
