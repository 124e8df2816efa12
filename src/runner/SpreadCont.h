#pragma once
// SpreadCont: the runner's people container. Caught people become its
// children; it spins about its own z axis at a rate the runner's speed rule
// sets (6 x the follow speed), so they roll with it. Level templates start its
// formations: a sphere of 2000 people, and three rings of 36 that line up as a
// bridge of twelve rows of three, which the runner's fold trigger lays into
// the sea row by row. Sits directly under the runner, so that a plank's
// ancestor three levels up is the level's KeyArea, which stays in place.

#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class MoveablePlayer;

// One point of the sea bridge: row v (0 in front) and column h (0..2).
class FormPointCont : public sd::Component {
 public:
  int v = 0;
  int h = 0;

  static void Describe(sd::TypeBuilder<FormPointCont>& t);
};

class SpreadCont : public sd::Component {
 public:
  static constexpr int kSpreadCount = 2000;
  static constexpr float kSpreadRadius = 70;
  static constexpr int kBridgeRows = 12;
  static constexpr int kBridgeColumns = 3;

  sd::Ref<sd::GameObject> sphereCatcher, outerSphere;
  sd::Ref<sd::GameObject> spreadPlayerPrefab;  // one person of a formation
  sd::Ref<sd::GameObject> formPointPre;        // one bridge point, with a FormPointCont
  std::vector<sd::Ref<MoveablePlayer>> movePlayerList;
  std::vector<sd::Ref<MoveablePlayer>> readyPlayers;
  std::vector<sd::Ref<sd::GameObject>> bridgePoints;                     // the free ones
  std::vector<std::vector<sd::Ref<MoveablePlayer>>> movePlayerListRows;  // front row first, 3 places each
  std::vector<std::vector<sd::Ref<MoveablePlayer>>> cutsList;
  std::vector<sd::Vec3> formationPositions;  // first local position of each formation person
  int formationsFilled = 0;
  int formationCounter = 0;
  int currentCut = 0;
  bool rotateTrue = false;
  float rotateSpeed = 0;  // degrees per second
  sd::Ref<MoveablePlayer> lastPlayer;

  void Update() override;

  // Formations, started by the level template.
  void GenerateSpread();
  void GenerateNextSpread();
  void MovePlayerBridge();
  // The runner's sea operations.
  void DumpRow();
  void ReAlign();

  static void Describe(sd::TypeBuilder<SpreadCont>& t);

 private:
  MoveablePlayer* MakePerson(sd::Vec3 localPos);
  void NewFormationLists();
};

}  // namespace game
