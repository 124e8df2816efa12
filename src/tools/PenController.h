#pragma once
// PenController: the runner's crayon. A column of coloured pieces (front
// piece first in `pieces`) spends itself as ink while the flow runs; a trail
// draws the ink on the ground; the surfer stands on the last piece. Barrier
// tops break off the pieces their "EnPieceTrigger" volumes marked, and the
// surfer drops onto what is left; template-bound barriers break pieces by
// depth and drop the column back onto its tip. A separate pen body shrinks
// every frame while the ink tap (`inkOn`) is open; nothing here opens it.
//
// Pieces that break off leave `pieces` at once, so no later step touches a
// piece that has been removed. With no pieces left the pen is inert: the flow
// does not start and a patch reports no flow.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/time/Routine.h"

namespace sd {
class Material;
class ParticleSystem;
class ParticleSystemRenderer;
class TrailRenderer;
template <class T>
class TypeBuilder;
}  // namespace sd

namespace game {

class CarPlayer;
class PatchController;
class Piece;

class PenController : public sd::Component {
 public:
  // ---- set in the template
  sd::Ref<sd::GameObject> manSurfer;
  sd::Ref<sd::GameObject> newLine;  // template of a fresh ink trail
  sd::Ref<sd::TrailRenderer> line;
  std::vector<sd::Ref<Piece>> pieces;
  sd::Ref<sd::ParticleSystem> patchPs;
  sd::Ref<sd::ParticleSystemRenderer> psr;  // found on creation
  sd::Ref<sd::GameObject> piecePre;
  sd::Ref<sd::GameObject> slicePrefab;
  sd::Ref<CarPlayer> carPlayer;
  sd::Ref<sd::GameObject> penBody;
  sd::Ref<sd::GameObject> penCont;
  std::vector<sd::Gradient> lineColors;
  std::vector<std::shared_ptr<sd::Material>> patchPsMats;
  bool inkOn = false;
  float inkDespenseAm = 0.25f;

  // ---- state
  float biggestHitScale = 0;
  bool downStarted = false;
  float lastHitScaleZ = 0;
  sd::Ref<PatchController> currentPatch;
  float trailWidth = 15;
  std::vector<sd::Ref<Piece>> piecesToRemove;
  float p1StartPos = 0, p1StartScaleZ = 0;
  bool hasHitTop = false;
  bool hitBonus = false;
  bool hasHitBarrier = false;
  sd::Routine DownRoutine;

  void Awake() override;
  void Update() override;

  // ---- barriers
  void HitTopRunOut();
  void BarrierExit();
  void AddPieceToFallBack(Piece* thisPiece);
  void HitBarrier(float hitScaleZ);
  void HitBarrierRunOut();
  sd::Routine MoveDownRout();

  // ---- flow
  void FlowNextColor();
  void StartRunOut();
  bool HitPatch(PatchController* pc);
  void ExitPatch(PatchController* pc);
  void BonusInk();
  void Finished();
  void AddPiece(std::shared_ptr<sd::Material> capsMat, int colorIs);
  void Slicer(float sliceAmY);
  void TurnInkOn() {}
  void TurnInkOff() {}
  void AddInk() {}

  void StartFlow();
  void StopFlow();

  Piece* Front() const;

  static void Describe(sd::TypeBuilder<PenController>& t);

 private:
  void StopSplash();
  // The splash takes the material of colour `colorIs`; a colour without one
  // keeps the current material (with a warning).
  void SplashColour(int colorIs);
  void TrailColour(int colorIs);
  // Breaks `p` off and takes it out of the column.
  void BreakOff(Piece* p, bool isTop);
  void StartDrop();
  bool Inert(const char* what) const;
};

}  // namespace game
