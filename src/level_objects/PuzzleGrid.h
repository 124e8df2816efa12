#pragma once
// The road cell puzzle grid: BlockGen lays cells out as a path of rows joined
// by bridges or as a cube; SideTrig, a trigger on each side of a cell, finds
// the cell's neighbours and the holes beside it; PuzzleController holds the
// grid root and the enclosures the grid can be put into and turned.
//
// Which generated cells are holes or removed is the generator's pattern
// (holeIds, removeIds: cell numbers in generation order), since every cell is
// a copy of the one template.

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class BoxCollider;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class RoadCell;

// One side trigger of a cell ("x", "x1", "z", "z1", "y", "y1").
class SideTrig : public sd::Component {
 public:
  sd::Ref<RoadCell> thisRc;
  std::string sideName;
  sd::Ref<sd::BoxCollider> bc;
  bool hasCaped = false;
  bool hasCapedNew = false;

  void OnTriggerEnter(sd::Collider& other) override;
  void CaptureSide();
  void CaptureSideActive();
  void DisableSide();

  static void Describe(sd::TypeBuilder<SideTrig>& t);
};

class BlockGen : public sd::Component {
 public:
  float startPoint = 40;
  int blockSize = 6;
  sd::Ref<sd::GameObject> cellPre;
  std::vector<sd::Ref<RoadCell>> allCells;
  std::vector<sd::Ref<RoadCell>> rowList;
  std::vector<std::vector<sd::Ref<RoadCell>>> rowLists;
  int patType = 0;  // only 0 builds a stack
  float rP = -21.5f, cP = -21.5f;
  float origRp = -21.5f, origCp = -21.5f;
  float vP = -40;
  float dist = 20;
  float cPdist = 80;
  float bridgeCp = 0;
  int cellIter = 0;
  int liveIter = 0;
  std::vector<int> holeIds;    // cells that become holes (not playable)
  std::vector<int> removeIds;  // cells removed after generation
  std::vector<sd::Ref<RoadCell>> bridgeCells;

  void GenPath();
  void GenStack();
  void CubeGen();
  void DeleteUnused();

  static void Describe(sd::TypeBuilder<BlockGen>& t);

 private:
  RoadCell* MakeCell(sd::Vec3 local, int rIs, int cIs, int vIs);
  void EndRow();
};

// An enclosure the grid is put into; Move turns it about y.
class AppartusController : public sd::Component {
 public:
  void Move(sd::Vec2 moveAm);
  static void Describe(sd::TypeBuilder<AppartusController>& t);
};

class PuzzleController : public sd::Component {
 public:
  sd::Ref<AppartusController> appCont;
  std::vector<sd::Ref<AppartusController>> appEnclosures;
  int encloseNum = 0;
  sd::Ref<BlockGen> blockGen;  // found on creation on child 0 of child 0

  void Awake() override;
  void GenPuzzle();
  void DumpInEnclusure();
  void Move(sd::Vec2 moveAm);

  static void Describe(sd::TypeBuilder<PuzzleController>& t);
};

}  // namespace game
