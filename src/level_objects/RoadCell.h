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

 private:
  void MergeInto(RoadCell& other);
  void MoveToSpentCells();
  void SetLabelSetActive(int index, bool on);
};

}  // namespace game
