#pragma once
// Loop drawing, in the level: the start point (ObjController) owns the cutting
// tip ("Anchor", a child with a kinematic body and a trail), a second cutting
// trail, the highlight markers and the cutting effects; the closing detector
// (TriggerCaps) is a capsule trigger two levels below it that reports the
// tip's return after it has left. The drawing pad (DragDirCreateCopy) moves
// the start point and the tip.

#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace sd {
template <class T>
class TypeBuilder;
class CapsuleCollider;
class Material;
class MeshRenderer;
class ParticleSystem;
class TrailRenderer;
}  // namespace sd

namespace game {

class LevelManager;
class TriggerCaps;

class ObjController : public sd::Component {
 public:
  sd::Ref<LevelManager> levelManager;  // on the scene object "LevelManager"
  sd::Ref<sd::TrailRenderer> tr;       // the anchor's trail, set by SetAnchor
  sd::Ref<sd::GameObject> trCuttingGO;
  sd::Ref<sd::TrailRenderer> trCutting;  // found on trCuttingGO
  sd::Ref<sd::GameObject> anchor;        // the cutting tip, "Anchor"
  sd::Ref<sd::GameObject> baseHigh;
  sd::Ref<sd::GameObject> dotHigh;
  bool isAnchored = false;
  sd::Ref<sd::ParticleSystem> cutPs;
  sd::Ref<sd::ParticleSystem> sparksPs0;
  sd::Ref<sd::GameObject> trigger;          // the closing capsule
  sd::Ref<sd::CapsuleCollider> triggerCol;  // found on trigger
  sd::Vec3 origAnchorPos{0, 0.5f, 0};       // the tip's rest place, local
  sd::Ref<sd::GameObject> leadBall;
  sd::Ref<sd::MeshRenderer> leadBallMr;
  int pathColor = 0;       // index into Globals.trailColors
  sd::Vec3 startPoint{0};  // where the current loop started

  static void Describe(sd::TypeBuilder<ObjController>& t);

  void Awake() override;
  void Start() override;

  // Starts a loop at `startPointIs`; returns the tip that drags move. A first
  // call of a press puts the tip back at its rest place and re-arms the
  // capsule, so only a leave and a return within this press close the loop.
  sd::GameObject* SetAnchor(bool first, sd::Vec3 startPointIs);
  void LoopComplete(ObjController* otherObjController);
  // Lights this controller's markers, stops its effects and returns its trail
  // positions (one entry more than the trail holds; the last stays at the origin).
  std::vector<sd::Vec3> LoopCompleteOther();
  void TurnColOff();

 private:
  void ShowHighlights(bool on);
  void StopEffects();
  std::vector<sd::Vec3> TrailPositions() const;
  void ColourTrails();

  std::shared_ptr<sd::Material> trailMat_;  // made once, shared by both trails
};

class TriggerCaps : public sd::Component {
 public:
  sd::Ref<ObjController> objController;  // on the capsule's grandparent
  int triggerCount = 0;                  // entries of the tip; informational
  bool hasExited = false;                // something left since the last closing

  static void Describe(sd::TypeBuilder<TriggerCaps>& t);

  void Awake() override;
  void OnTriggerEnter(sd::Collider& other) override;
  void OnTriggerExit(sd::Collider& other) override;
  // A new loop: the tip is back inside and has not left yet.
  void Rearm() { hasExited = false; }
};

}  // namespace game
