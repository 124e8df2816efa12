#pragma once
// RoadCell: the game's cube cell, a box with a colour material and a letter
// label showing its colour id (0..25 show "A".."Z", 100 is an empty cell).
// It is the block of the runner's stack (BoxCarrierCont creates, slides and
// sheds blocks through the block operations below) and a merging cell: a
// block sliding down (isPushing) into another cell's merge trigger ("Trig2048"
// always, "Trig2048Old" only on the same colour) slides into that cell's
// place and hides, and the other cell's colour id goes up by one.
//
// LabelsCont is one label set on the cell's faces; StrucMan is the holder a
// cell finds three parents up (a colour number, no behaviour).

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class BoxCollider;
class Collider;
class Material;
class MeshRenderer;
class ParticleSystem;
class Rigidbody;
class Text;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class LevelManager;
class SideTrig;

// One label set: texts on the cell's faces that show the cell's letter.
class LabelsCont : public sd::Component {
 public:
  std::vector<sd::Ref<sd::Text>> textNums;
  std::vector<int> nums2048{2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048};
  std::vector<std::string> alpha{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

  // Every label shows the colId-th letter at font size 80. An id the letter
  // list does not hold keeps what is shown and warns.
  void Assign(int colId);

  static void Describe(sd::TypeBuilder<LabelsCont>& t);
};

// The holder of a group of cells; cells find it three parents up.
class StrucMan : public sd::Component {
 public:
  int colorNum = 0;
  static void Describe(sd::TypeBuilder<StrucMan>& t);
};

class RoadCell : public sd::Component {
 public:
  static constexpr int kEmpty = 100;

  // ---- set in the template
  std::shared_ptr<sd::Material> emptyMat;
  std::shared_ptr<sd::Material> bridgeMat;
  sd::Ref<sd::GameObject> currentFrom;
  bool startCell = false;
  int cellNum = 0;
  std::vector<sd::Ref<LabelsCont>> labelsList;
  sd::Ref<sd::GameObject> highLighter;
  sd::Ref<sd::GameObject> canvas;
  std::vector<sd::Ref<sd::Collider>> sideTrigs;
  sd::Ref<sd::GameObject> particlePre;
  std::vector<std::shared_ptr<sd::Material>> cellMats;
  std::vector<std::shared_ptr<sd::Material>> highlighterMats;
  bool isShape = true;
  bool deleter = false;
  std::vector<int> colorInds = DefaultColorInds();
  std::vector<std::string> dirsAre{"x1", "x", "z", "z1", "y", "y1"};
  float slideTime = 0.2f;

  // ---- found on creation
  sd::Ref<sd::GameObject> currentFromOrig;
  sd::Ref<sd::MeshRenderer> highLighterMr;
  sd::Ref<sd::BoxCollider> bc;
  sd::Ref<sd::MeshRenderer> mr;
  sd::Ref<sd::Rigidbody> rb;
  sd::Ref<StrucMan> strucMan;
  sd::Ref<LevelManager> levelManager;
  sd::Ref<sd::ParticleSystem> particle;
  sd::Vec3 origPosition{0};
  sd::Vec3 origLocalRote{0};

  // ---- state
  int colId = 0;
  int dirId = 0;
  std::string dirIs;
  bool isPushing = false;  // sliding: may merge
  bool isSleeper = false;  // a hole of the puzzle grid
  sd::Vec3 origLocalPos{0};

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;

  // Shows colour id `colIdIs` (100: empty) on label set `dirIdIs` (-1 keeps
  // the direction). `initial` and `selId` have no effect.
  void Assign(int colIdIs, int dirIdIs, bool initial, int selId);
  void EmptyBlock() { Assign(kEmpty, 0, false, 0); }

  // ---- block operations (the runner's stack)
  void StartIncrease();
  void ActiveIncrease();
  void ActiveDecrease();
  void StartDecrease();
  void StartGoingUp();
  void DelMakeFree();

  // ---- merging
  void Match();
  sd::Routine SlideInRout(RoadCell* into);
  sd::Routine MatchRout(std::string dirIsIn, int dirIdIn);
  sd::Routine NotMatchedRout();
  sd::Routine SleeperRout();

  static std::vector<int> DefaultColorInds();
  static void Describe(sd::TypeBuilder<RoadCell>& t);

  // ---- puzzle grid (level_objects/RoadCellPuzzle.cpp)
  // A generated grid of cells: neighbours found by side triggers, holes
  // (sleepers), a hopper that jumps along neighbour entry 0 colouring each
  // cell it lands on, pushes, colour flows and highlights. Templates bind
  // the operations; nothing starts them by itself.
  sd::Ref<sd::GameObject> currentTo;
  bool moveBullet = false;  // a hop is in flight
  float jumpTime = 20;      // apex height of a hop
  float speedFac = 1;       // per-frame factor on speed
  float speed = 0.5f;       // seconds per hop
  float Animation = 0;
  float lastAnimation = 0;
  std::vector<sd::Ref<SideTrig>> sideTrigComps;  // the side triggers as SideTrig, found on creation
  int idIs = 0;
  int r = 0, c = 0, v = 0;
  std::vector<sd::Ref<RoadCell>> allCells;
  std::vector<std::string> onSidesList, onActiveList;
  std::vector<sd::Ref<RoadCell>> rowList;
  sd::Ref<RoadCell> neighsArray[4];
  std::vector<sd::Ref<RoadCell>> connectedCells;
  sd::Ref<RoadCell> toCellIs;
  int colIdCounter = 0;
  int origColId = 0;
  float roteCounter = 0;
  std::vector<sd::Ref<RoadCell>> blockChain;

  void Create(int incId, const std::vector<sd::Ref<RoadCell>>& allCellsIs, int rIs, int cIs, int vIs);
  void CreateBridge();
  void SetSleeper();
  void CapSides();
  void SetBound(const std::string& boundName);
  void SetActiveBound(const std::string& boundName);
  void SetNeighbour(const std::string& side, RoadCell* nCellIs);
  RoadCell* GetNeigh() const { return neighsArray[0].get(); }

  void FirstMove(RoadCell* toCell);
  // FirstMove onto the neighbour on side "x" (what a button of the grid binds).
  void HopToNeighbour();
  void HitReset();
  void LevelFinished();
  sd::Routine LevelFinishedRout();
  void MoveTowards(RoadCell* secCell);
  void Push(std::string dirIsIn, RoadCell* secCell);
  sd::Routine PushSlideRout();
  void NumberDropped();
  void NextFlow(int colIdIn, RoadCell* origin);
  sd::Routine FlowRout(RoadCell* origin);
  void HighLightCell(int setColorIs);
  void UnHighLightCell();
  void LastSelect(RoadCell* secCell);
  void Hit();
  void HitDel();
  void PlayRestCell();
  // One frame of a hop in flight, for a frame time dt.
  void HopStep(float dt);

 private:
  sd::Routine HopRout();
  static void DescribePuzzle(sd::TypeBuilder<RoadCell>& t);
  sd::Routine RemoveHighlightsRout(RoadCell* secCell);
  std::string pushDir_;
  void ResetJumpSeq();
  void SetSideTriggers(bool on);
  static float SafeSpeed(float s);
  // ---- end puzzle grid

 private:
  void MergeInto(RoadCell& other);
  void MoveToSpentCells();
  void SetLabelSetActive(int index, bool on);
};

}  // namespace game
