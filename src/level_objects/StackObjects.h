#pragma once
// The level objects the runner's stack meets (docs/levels.md): climbs, gates,
// caps, barriers and push blocks. Each sits on the object whose child volume
// carries the tag or name the runner's trigger components test.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
class Animator;
class Material;
class MeshRenderer;
class Text;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CarPlayer;

// A climb: its child volume is tagged "ClimbTrigger".
class HeightChangeController : public sd::Component {
 public:
  int blocksH = 4;  // blocks the climb needs
  static void Describe(sd::TypeBuilder<HeightChangeController>& t);
};

// A gate: its child volume is tagged "MultiGate". It shows its value on
// creation: "x3" in plusMat, "/3" in minusMat, "0" in evenMat.
class GateController : public sd::Component {
 public:
  int gateAm = 0;
  sd::Ref<sd::Text> gateText;
  sd::Ref<sd::MeshRenderer> mr;
  std::shared_ptr<sd::Material> plusMat, minusMat, evenMat;

  void Awake() override;
  // The text a gate of value `am` shows.
  static std::string GateText(int am);

  static void Describe(sd::TypeBuilder<GateController>& t);
};

// A cap: its child volume is named "Caps". A runner of the same colour
// collects it.
class CapsController : public sd::Component {
 public:
  sd::Ref<sd::GameObject> capsInner;
  std::shared_ptr<sd::Material> capsMat;  // found on creation on capsInner's renderer
  int colorNum = 0;

  void Awake() override;
  void CapsHit(CarPlayer* carPlayer);

  static void Describe(sd::TypeBuilder<CapsController>& t);
};

// A barrier: its child volumes are named "BarrierDrop", "BarrierClear",
// "BarrierClearEnd" or "Barrier". Type 2 swings its blades to posToGo and
// back for ever.
class BarrierPenisCont : public sd::Component {
 public:
  sd::Ref<sd::GameObject> barrierTop;  // the runner's height is measured against it
  sd::Ref<sd::GameObject> blades;
  sd::Ref<sd::GameObject> posToGo;
  sd::Vec3 origBladePos{0};
  int obstType = 0;

  void Start() override;

  static void Describe(sd::TypeBuilder<BarrierPenisCont>& t);
};

// A figure behind a push block.
class EnPusher : public sd::Component {
 public:
  sd::Ref<sd::Animator> anim;  // found on creation

  void Awake() override;
  // Plays "Push" while the figure is active.
  void Push();

  static void Describe(sd::TypeBuilder<EnPusher>& t);
};

// A push block: its child volume is named "EnPiece". The runner pushes it at
// speed 4 when no figure pushes back (enSize 0), else it stops.
class PushEnController : public sd::Component {
 public:
  std::vector<sd::Ref<EnPusher>> enPushers;
  int enSize = 0;  // figures active on creation

  void Awake() override;
  void Push();

  static void Describe(sd::TypeBuilder<PushEnController>& t);
};

}  // namespace game
